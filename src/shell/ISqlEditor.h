#pragma once
#include <QString>

// A new SQL editor as the frame opens one for a file (File Open, the recent
// files) or for a text (the query wizard's statement). The editor module
// registers the factory (Windows::registerFactory<ISqlEditor>); an editor comes
// shown, as a child of the frame when there is one, and owns itself.
class ISqlEditor
{
public:
    virtual ~ISqlEditor() = default;
    // Loads the file and makes it the window's file; false, after saying why,
    // when the file cannot be read.
    virtual bool OpenFile(const QString &path) = 0;
    // Puts the text into the editor in place of what it holds.
    virtual void setScript(const QString &text) = 0;
    // Closes the window for good.
    virtual void Unload() = 0;
};
