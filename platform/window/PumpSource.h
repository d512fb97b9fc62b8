#pragma once
// Something besides SDL that the message pump asks for messages on every
// PeekMessage: the close-signal pipe and the single-instance socket. Sources
// are added and removed on the main thread; Pump never blocks.
namespace platform {

class PumpSource {
public:
    virtual ~PumpSource() = default;
    virtual void Pump() = 0;
};

void AddPumpSource(PumpSource* source);
void RemovePumpSource(PumpSource* source);

}  // namespace platform
