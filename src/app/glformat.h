#pragma once

// The OpenGL set-up every process that shows map views needs before its
// QApplication exists: a compatibility context for fixed-function drawing and
// one shared object space, so a texture made in one view serves all of them.
class GLFormat
{
public:
    static void setDefaults();
};
