// jwlaunch [SOURCE]: with SOURCE, stages the update files from it; without,
// runs the installer in the current folder and logs the outcome.
#include "launcher.h"

int main(int argc, char** argv) { return jw::RunUpdate(argc, argv); }
