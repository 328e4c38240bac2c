#include "engine/main.h"

int main()
{
    firmware_main();
}
