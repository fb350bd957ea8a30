// Arbitrary bytes as what another start of the program sends: the decoding takes a message only
// when all of its bytes are there, refuses a byte count above the limit, and a message taken is
// exactly the bytes it came from.
#include "Platform.InstanceChannel.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace WrenPlatform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const RCopyDataDecoded decoded = DecodeCopyData(bytes);
    switch (decoded.State) {
    case RCopyDataDecoded::Complete: {
        if (decoded.Data.size() > MaxCopyDataBytes)
            abort();
        const std::string packet = EncodeCopyData(decoded.DataTag, decoded.Data);
        if (!bytes.starts_with(packet))
            abort();
        // One byte less is not a message yet.
        if (DecodeCopyData(bytes.substr(0, packet.size() - 1)).State !=
            RCopyDataDecoded::Incomplete)
            abort();
        break;
    }
    case RCopyDataDecoded::TooLarge:
        if (size < CopyDataHeaderSize)
            abort();
        break;
    case RCopyDataDecoded::Incomplete:
        if (!decoded.Data.empty())
            abort();
        break;
    }
    return 0;
}
