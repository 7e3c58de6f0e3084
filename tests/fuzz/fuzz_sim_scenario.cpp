// A scenario file of the simulated instrument (it ships with the demonstration).
#include "FuzzSupport.h"

#include "tools/simulator/SimScenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const sim::Scenario scenario =
        sim::loadScenario(fuzz::inputFile(data, size, "sim.scenario").toStdString());
    (void)scenario;
    return 0;
}
