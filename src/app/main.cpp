#include "app/report.h"

int main() {
    printUsage();
    return 1;
}
