// Entry of the desktop program.
#include "window/desktop_app.h"

int main(int argc, char** argv) { return velmora::desktop::main(argc, argv); }
