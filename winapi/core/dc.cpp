// Device contexts: records behind serial-numbered handles.
#include "winapi/core/dc.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace w32 {

namespace {

// Records are pooled: a released record's slot is taken by the next DC, so
// that the GetDC/ReleaseDC pair of every frame allocates nothing once the
// pool holds as many records as are ever live at once. A record never
// moves while it is live. Handles keep counting up, so a released handle
// never names a later DC.
struct DcSlot {
    std::uintptr_t key = 0;  // 0: free
    DeviceContext record;
};

struct DcTable {
    std::vector<std::unique_ptr<DcSlot>> slots;
    std::uintptr_t next = 0;
    // The slot found last: a frame asks for its one DC again and again.
    DcSlot* last = nullptr;
};

DcTable& Table() {
    static DcTable table;
    return table;
}

// DC handles live in their own range, apart from GDI object handles, so
// that a handle of one kind is never taken for the other.
constexpr std::uintptr_t kDcBase = 0xDC0000;

DcSlot* FindSlot(std::uintptr_t key) {
    if (key == 0) return nullptr;
    DcTable& table = Table();
    // A slot never moves, and its key changes only when it is freed or
    // taken again, which the comparison sees.
    if (table.last != nullptr && table.last->key == key) return table.last;
    for (auto& slot : table.slots) {
        if (slot->key == key) return table.last = slot.get();
    }
    return nullptr;
}

}  // namespace

HDC NewDeviceContext(HWND window, const DrawTarget& target) {
    DcTable& table = Table();
    DcSlot* vacant = nullptr;
    for (auto& slot : table.slots) {
        if (slot->key == 0) {
            vacant = slot.get();
            break;
        }
    }
    if (vacant == nullptr) {
        table.slots.push_back(std::make_unique<DcSlot>());
        vacant = table.slots.back().get();
    }
    vacant->key = kDcBase + 4 * (++table.next);
    // Field by field: a whole new record built on the stack and copied, or
    // the target copied whole, came out as narrow stores that the copy's
    // wider loads straddled, which the processor cannot forward: a stall
    // on every GetDC.
    DeviceContext& record = vacant->record;
    record.window = window;
    record.target.native = target.native;
    record.target.pixels = target.pixels;
    record.target.origin = target.origin;
    record.target.clip = target.clip;
    record.palette = nullptr;
    record.stretchMode = DeviceContext{}.stretchMode;
    record.dirty = RECT{0, 0, 0, 0};
    return reinterpret_cast<HDC>(vacant->key);
}

DeviceContext* LookUpDeviceContext(HDC dc) {
    DcSlot* slot = FindSlot(reinterpret_cast<std::uintptr_t>(dc));
    return slot == nullptr ? nullptr : &slot->record;
}

void DeleteDeviceContext(HDC dc) {
    if (DcSlot* slot = FindSlot(reinterpret_cast<std::uintptr_t>(dc))) slot->key = 0;
}

void MarkDirty(DeviceContext& dc, const RECT& area) {
    if (area.right <= area.left || area.bottom <= area.top) return;
    RECT& d = dc.dirty;
    if (d.right <= d.left || d.bottom <= d.top) {
        d = area;
        return;
    }
    d.left = std::min(d.left, area.left);
    d.top = std::min(d.top, area.top);
    d.right = std::max(d.right, area.right);
    d.bottom = std::max(d.bottom, area.bottom);
}

}  // namespace w32
