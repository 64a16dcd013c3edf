// Releasing an interface pointer the system's way: Release it if it is set, then set it to null.
#pragma once

template <typename T> void ReleaseAndClear(T*& object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}
