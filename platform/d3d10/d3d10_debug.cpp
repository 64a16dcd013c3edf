// Live-object counts, Release bookkeeping, the quarantine of dead objects and fault injection.
#include "d3d10_debug.h"

#include "layer_object.h"

#include <array>
#include <cstdio>
#include <deque>

namespace {

// Count stands last in its enum, so its value is the number of kinds before it.
constexpr int kKinds = static_cast<int>(D3D10ObjectKind::Count);
constexpr int kPoints = static_cast<int>(D3D10FaultPoint::Count);
// Enough to outlive every object of several tile builds; older dead objects are freed.
constexpr size_t kQuarantineSize = 4096;

// In the order of D3D10ObjectKind, which indexes it; a new kind needs its name at the same place.
const char* const kKindNames[kKinds] = {
    "device",       "texture",     "shader-resource view", "buffer",
    "input layout", "blend state", "render-target view",   "depth-stencil view",
    "effect"};

struct Fault {
    // 0 means that no fault is pending.
    int callsLeft = 0;
    HRESULT result = E_FAIL;
};

struct Ledger {
    std::array<int, kKinds> live{};
    std::array<int64_t, kKinds> releases{};
    int64_t deadUses = 0;
    std::array<Fault, kPoints> faults{};
    std::deque<d3d10layer::ObjectCore*> quarantine;
    // Frees what is still held at program end, since the queue holds plain pointers.
    ~Ledger() {
        for (d3d10layer::ObjectCore* object : quarantine)
            delete object;
    }
};

Ledger& ledger() {
    // Built at first use, so it is ready even for callers that run during static initialisation.
    static Ledger instance;
    return instance;
}

} // namespace

namespace d3d10layer {

void NoteCreated(D3D10ObjectKind kind) {
    ++ledger().live[static_cast<int>(kind)];
}
void NoteDestroyed(D3D10ObjectKind kind) {
    --ledger().live[static_cast<int>(kind)];
}
void NoteExternalRelease(D3D10ObjectKind kind) {
    ++ledger().releases[static_cast<int>(kind)];
}

void NoteDeadUse(D3D10ObjectKind kind, const char* call) {
    ++ledger().deadUses;
    std::fprintf(stderr, "D3D10: %s on a %s that no longer exists\n", call,
                 kKindNames[static_cast<int>(kind)]);
}

// Holding on to a dead object keeps its address from being reused, so a late call on it can still
// be recognised. The 4097th entry pushes out the oldest.
void Quarantine(ObjectCore* object) {
    Ledger& l = ledger();
    l.quarantine.push_back(object);
    if (l.quarantine.size() > kQuarantineSize) {
        delete l.quarantine.front();
        l.quarantine.pop_front();
    }
}

void EmptyQuarantine() {
    Ledger& l = ledger();
    for (ObjectCore* object : l.quarantine)
        delete object;
    l.quarantine.clear();
}

bool FaultFires(D3D10FaultPoint point, HRESULT* result) {
    Fault& fault = ledger().faults[static_cast<int>(point)];
    if (fault.callsLeft == 0)
        return false;
    // With n = 3 the count goes 2, 1, 0: two calls pass, the third fails and later ones pass
    // again.
    if (--fault.callsLeft > 0)
        return false;
    *result = fault.result;
    return true;
}

// Hands hr back so that a caller can report and return in one statement.
HRESULT Refuse(HRESULT hr, const char* call, const char* reason) {
    std::fprintf(stderr, "D3D10: %s: %s\n", call, reason);
    return hr;
}

} // namespace d3d10layer

int D3D10DebugLiveCount(D3D10ObjectKind kind) {
    return ledger().live[static_cast<int>(kind)];
}

int D3D10DebugLiveTotal() {
    int total = 0;
    for (int n : ledger().live)
        total += n;
    return total;
}

int64_t D3D10DebugReleaseCalls(D3D10ObjectKind kind) {
    return ledger().releases[static_cast<int>(kind)];
}
int64_t D3D10DebugDeadReleases() {
    return ledger().deadUses;
}

void D3D10DebugFailNthCall(D3D10FaultPoint point, int n, HRESULT result) {
    // Replaces any fault still pending at this point; a negative n clears it just as 0 does.
    ledger().faults[static_cast<int>(point)] = Fault{n > 0 ? n : 0, result};
}

void D3D10DebugClearFaults() {
    ledger().faults = {};
}
