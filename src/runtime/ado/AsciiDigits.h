#pragma once

// n ASCII digits at p as a number; -1 where one is not a digit. The date and
// time texts drivers write are read field by field with it.
inline int asciiDigits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}
