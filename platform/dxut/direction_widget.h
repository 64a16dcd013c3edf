// The direction widget's shared device resources. The framework's widget draws nothing here, so
// there is nothing to free; the release call exists because device destruction makes it.
#pragma once

class CDXUTDirectionWidget {
  public:
    static void StaticOnD3D10DestroyDevice() {}
};
