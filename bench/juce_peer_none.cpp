// Built in place of juce_peer.cpp when Debian's JUCE modules are not installed.
#include "peers.h"

std::unique_ptr<BenchPeer> makeJucePeer(float, float) {
    return nullptr;
}
