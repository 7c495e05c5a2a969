#pragma once

// Installs the handler that shows the program's messages as real message boxes.
class MessageBoxes
{
public:
    static void install();
};
