#include "fsmfuse.h"

int main(int argc, char** argv) { return fsmfuse_main(argc, argv); }
