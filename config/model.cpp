#include "config/model.h"

#include <cstring>

#include "config/tx.h"

ModelRecord Model;

void CONFIG_ReadModel(int)
{
    // A fresh model until the model file reader arrives.
    memset(&Model, 0, sizeof(Model));
}

int CONFIG_GetCurrentModel()
{
    return Transmitter.current_model;
}

int CONFIG_SaveModelIfNeeded()
{
    return 1;
}
