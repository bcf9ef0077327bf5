#pragma once

class PrintDoc;

// A window that can be printed draws itself into an open print document: a grid
// lays out all its rows and columns over as many pages as they need, a diagram
// draws its scene. Nothing is ever printed as a screen shot.
class Printable
{
public:
    virtual ~Printable() = default;
    // Draws at the document's current position and leaves the position below what
    // was drawn. The document is open when this is called.
    virtual void renderInto(PrintDoc &doc) = 0;
};
