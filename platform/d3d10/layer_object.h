// The reference count, live-object bookkeeping and quarantine shared by every object of the layer.
#pragma once

#include "d3d10_debug.h"
#include "windows_types.h"

namespace d3d10layer {

// The part of an object that the quarantine deletes.
class ObjectCore {
  public:
    virtual ~ObjectCore() = default;
};

void NoteCreated(D3D10ObjectKind kind);
void NoteDestroyed(D3D10ObjectKind kind);
void NoteExternalRelease(D3D10ObjectKind kind);
void NoteDeadUse(D3D10ObjectKind kind, const char* call);
// Takes ownership of an object whose last reference is gone. Its memory is kept for a while,
// so that a second Release finds the dead flag instead of freed memory.
void Quarantine(ObjectCore* object);
// Deletes everything in quarantine (at the end of tests that count heap use).
void EmptyQuarantine();

// True when the pending fault of that point fires on this call; *result then holds its HRESULT.
bool FaultFires(D3D10FaultPoint point, HRESULT* result);

// Writes "D3D10: <call>: <reason>" to standard error and returns hr: every refusal of the layer
// says why, as the real platform's debug layer would.
HRESULT Refuse(HRESULT hr, const char* call, const char* reason);

template <class Interface, D3D10ObjectKind Kind> class Object : public Interface, public ObjectCore {
  public:
    Object() { NoteCreated(Kind); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ULONG AddRef() override {
        if (m_dead) {
            NoteDeadUse(Kind, "AddRef");
            return 0;
        }
        return ++m_refs;
    }
    ULONG Release() override {
        NoteExternalRelease(Kind);
        return ReleaseInternal();
    }
    // For references the layer holds itself (a view on its texture, a child on its device):
    // they are not the system's Release calls and are not counted as such.
    ULONG ReleaseInternal() {
        if (m_dead) {
            NoteDeadUse(Kind, "Release");
            return 0;
        }
        if (--m_refs > 0)
            return m_refs;
        m_dead = true;
        OnFinalRelease();
        NoteDestroyed(Kind);
        Quarantine(this);
        return 0;
    }
    bool IsDead() const { return m_dead; }

  protected:
    // Frees GL names and the references the object holds; runs once, with the object still whole.
    virtual void OnFinalRelease() = 0;

  private:
    ULONG m_refs = 1;
    bool m_dead = false;
};

} // namespace d3d10layer
