// The framework's global resource cache. It caches nothing yet (the system loads its resources
// itself); device destruction empties it all the same.
#pragma once

#include "windows_types.h"

class CDXUTResourceCache {
  public:
    HRESULT OnDestroyDevice();
    int GetDestroyCount() const { return m_DestroyCount; }

  private:
    int m_DestroyCount = 0;
};

CDXUTResourceCache& DXUTGetGlobalResourceCache();
