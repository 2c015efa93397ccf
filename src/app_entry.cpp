#include "main/app_runner.h"

// The library's entry, called by the VARNEL executable with UTF-8 arguments.
extern "C" __attribute__((visibility("default"))) int app_main(int argc, char** argv) {
    return runApplication(argc, argv);
}
