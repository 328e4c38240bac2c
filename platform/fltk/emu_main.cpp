#include "engine/main.h"

int main()
{
    MAIN_Run();
}
