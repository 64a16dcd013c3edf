// The framework's pending faults: a countdown and a result per point.
#include "framework_debug.h"

namespace {
struct Pending {
    int countdown = 0;
    HRESULT result = E_FAIL;
};
Pending g_Faults[static_cast<int>(FrameworkFaultPoint::Count)];
} // namespace

void FrameworkDebugFailNthCall(FrameworkFaultPoint point, int n, HRESULT result) {
    // Overwrites a fault still pending for this point; a negative n is stored as 0, which never
    // fires.
    g_Faults[static_cast<int>(point)] = Pending{n < 0 ? 0 : n, result};
}

void FrameworkDebugClearFaults() {
    for (Pending& p : g_Faults)
        p = Pending{};
}

bool FrameworkFaultFires(FrameworkFaultPoint point, HRESULT* result) {
    Pending& p = g_Faults[static_cast<int>(point)];
    // With n = 3 the countdown goes to 2, then 1, and the third call reaches 0 and fires. It stays
    // at 0, so later calls pass.
    if (p.countdown <= 0 || --p.countdown > 0)
        return false;
    if (result)
        *result = p.result;
    return true;
}
