/*
 * Hands the arguments to the shell and returns its exit status.
 */
#include "shell.h"

int main(int argc, char** argv) { return vq::shell::run(argc, argv); }
