#pragma once

// How a code editor searches its text.
struct CodeFindOptions
{
    bool matchCase = false;
    bool wholeWord = false;
    bool regExp = false;
    bool backwards = false;
    bool wrap = true;
};
