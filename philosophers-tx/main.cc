/*
 * Hands the command line and Philosophers::main to runProcess under a fixed name.
 */
#include "philosophers-sync/startup.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  platform::runProcess(argc, argv, "philosophers-tx", Philosophers::main);
}
