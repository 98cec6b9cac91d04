// Device contexts: records behind serial-numbered handles.
#include "winapi/core/dc.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

namespace w32 {

namespace {

struct DcTable {
    std::map<std::uintptr_t, std::unique_ptr<DeviceContext>> records;
    std::uintptr_t next = 0;
};

DcTable& Table() {
    static DcTable table;
    return table;
}

// DC handles live in their own range, apart from GDI object handles, so
// that a handle of one kind is never taken for the other.
constexpr std::uintptr_t kDcBase = 0xDC0000;

}  // namespace

HDC NewDeviceContext(HWND window, const DrawTarget& target) {
    DcTable& table = Table();
    const std::uintptr_t key = kDcBase + 4 * (++table.next);
    auto record = std::make_unique<DeviceContext>();
    record->window = window;
    record->target = target;
    table.records.emplace(key, std::move(record));
    return reinterpret_cast<HDC>(key);
}

DeviceContext* LookUpDeviceContext(HDC dc) {
    DcTable& table = Table();
    auto found = table.records.find(reinterpret_cast<std::uintptr_t>(dc));
    return found == table.records.end() ? nullptr : found->second.get();
}

void DeleteDeviceContext(HDC dc) { Table().records.erase(reinterpret_cast<std::uintptr_t>(dc)); }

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
