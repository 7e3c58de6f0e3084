// A material-parameter file from disk: its header and block, then the names and coefficients as
// the window shows them.
#include "FuzzSupport.h"

#include "materials/MaterialFile.h"
#include "materials/MaterialParam.h"
#include "model/ResultRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MaterialParam block{};
    if (ReadMaterialFile(fuzz::inputFile(data, size, "m.mat"), block) != MaterialFileRead::Ok)
        return 0;
    for (const auto& name : block.names)
        ReadShortText(name, kMaterialNameSlot - 1);
    MaterialParamUpdateCrcs(block);
    return 0;
}
