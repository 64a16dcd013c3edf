// The global resource cache instance.
#include "resource_cache.h"

HRESULT CDXUTResourceCache::OnDestroyDevice() {
    ++m_DestroyCount;
    return S_OK;
}

CDXUTResourceCache& DXUTGetGlobalResourceCache() {
    static CDXUTResourceCache cache;
    return cache;
}
