#pragma once

// QScintilla's Qt layer measures each run of a line's text (a stretch of one
// style) with a QTextLayout of Qt's automatic paragraph direction, and paints
// it left to right (QPainter::drawText takes the widget's direction). A run
// whose first letter is right-to-left ('שלום עולם' in quotes) then measures
// as a right-to-left paragraph: its positions run from its right edge down to
// 0, so its end lies at its start, and the next run is painted over it. The
// editor measures every run as a left-to-right paragraph, as it is painted:
// right-to-left words keep their order on screen inside the run, and the run
// takes its full width.
//
// QScintilla offers no setting for this, so the one place that makes those
// layouts, its call of QTextLayout's constructor, is led to a constructor that
// sets the paragraph direction: its slot in QScintilla's table of imported
// functions is rewritten (once, for the process). Answers whether the slot
// was found and rewritten; false leaves QScintilla as it is.
bool measureRunsLeftToRight();
