#pragma once

class DataWindow;

// The result window's File commands: "&Close" closes the window (cutting its
// link with the runner first) and "E&xit Program" ends the program.
class DataWindowFileCommands
{
public:
    explicit DataWindowFileCommands(DataWindow &window);

    void mnuFileClose_Click();

private:
    DataWindow &m_window;
};
