// The zorla program.
#include "platform/app/StudioApplication.h"

int main(int argc, char** argv) {
  zorla::StudioApplication application(argc, argv);
  // What run() returns becomes the exit status of the process.
  return application.run();
}
