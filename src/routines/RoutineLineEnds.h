#pragma once

class CodeEditor;

// The routine editor ends the lines typed into a text as that text's own lines
// end (its first line end): a retrieved routine, a wizard's statement or a file
// read in keeps one line end when it is edited, compiled and saved. A text with
// no line end gets the platform's.
void followTextLineEnd(CodeEditor *editor);
