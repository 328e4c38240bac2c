// The global records a test may change (Model, Transmitter, Telemetry):
// copied when the object is made, put back by restore() and again when it
// goes, so that no test leaks its changes into the next.
#pragma once
#include "config/model.h"
#include "config/tx.h"
#include "telemetry/telemetry.h"

class SavedRecords {
public:
    SavedRecords() : model_(Model), tx_(Transmitter), telemetry_(Telemetry) {}
    ~SavedRecords() { restore(); }
    SavedRecords(const SavedRecords &) = delete;
    SavedRecords &operator=(const SavedRecords &) = delete;

    void restore() const
    {
        Model = model_;
        Transmitter = tx_;
        Telemetry = telemetry_;
    }

private:
    ModelRecord model_;
    TransmitterRecord tx_;
    TelemetryRecord telemetry_;
};
