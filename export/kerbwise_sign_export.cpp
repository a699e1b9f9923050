// kerbwise_sign_export: writes the sign export, the 22 pictures and the study sheet, into DIR, as
// `kerbwise --export-signs DIR` does. The web page's build runs it to put them into the zip it
// hands out, for teachers whose machines have no desktop program.

#include <iostream>

#include "export/sign_export.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: kerbwise_sign_export DIR\n";
    return 2;
  }
  return kerbwise::export_signs(argv[1], std::cerr);
}
