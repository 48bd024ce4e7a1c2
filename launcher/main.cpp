// Entry of the desktop program.
#include "desktop_app.h"

int main(int argc, char** argv) { return velmora::desktop::main(argc, argv); }
