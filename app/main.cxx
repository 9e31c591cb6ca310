/*
 * Hands the words after the program name to RunApp, whose result becomes the exit status.
 */
#include "app/app.h"

int main(int argc, char** argv) {
  return stilts::RunApp({argv + 1, argv + argc});
}
