#pragma once
#include <QString>

#include <functional>

// What the file commands need of the window that holds the editor: its file
// name (setting it sets the caption) and its own way of opening a file.
struct EditorFileHost
{
    std::function<QString()> fileName;
    std::function<void(const QString &path)> setFileName;
    // Loads the file into the editor and makes it the window's file. Left empty,
    // the commands load the file and set the name themselves.
    std::function<void(const QString &path)> openFile;
};
