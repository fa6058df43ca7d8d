/*
 * Collects, for each layout of an XKB keymap, which keysyms its keys give, and answers lookups
 * from those tables. The keymap comes either from the compositor, through the wl_keyboard events
 * that open() waits for, or from layout names through ofLayouts(); both end in load(xkb_keymap*),
 * which fills the tables. Later events on the same keyboard can replace the tables or change the
 * group in use, so answers may differ between calls. Until a keymap is loaded the tables are
 * empty, and the lookups handle that case on their own.
 */
#include "seat_keymap.h"

#include "wayland_session.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

// The callbacks libwayland calls, with the SeatKeymap as `data`; being a friend, the struct can
// reach its private load() and m_group. The handlers for events of no interest stay as empty
// functions, because libwayland calls through the listener's slot whenever such an event arrives.
struct SeatKeymapEvents {
    static void keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
    {
        auto* self = static_cast<SeatKeymap*>(data);
        // Another format leaves the tables as they are. The descriptor is ours once the event
        // arrives, so it is closed in either case, or each keymap would leak one.
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
            self->load(fd, size);
        ::close(fd);
    }
    static void enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
    static void leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
    static void key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void modifiers(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t group)
    {
        static_cast<SeatKeymap*>(data)->m_group = group;
    }
    static void repeat(void*, wl_keyboard*, int32_t, int32_t) {}
};

namespace
{
const wl_keyboard_listener kEvents = {&SeatKeymapEvents::keymap,    &SeatKeymapEvents::enter,
                                      &SeatKeymapEvents::leave,     &SeatKeymapEvents::key,
                                      &SeatKeymapEvents::modifiers, &SeatKeymapEvents::repeat};
} // namespace

std::unique_ptr<SeatKeymap> SeatKeymap::open(std::shared_ptr<WaylandSession> session)
{
    // A seat that never had a keyboard may not be asked for one (a headless compositor until a
    // virtual keyboard comes): the layout is then not known, and nothing is held back.
    if (!session || !(session->seatCapabilities() & WL_SEAT_CAPABILITY_KEYBOARD))
        return nullptr;
    std::unique_ptr<SeatKeymap> self(new SeatKeymap);
    self->m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    self->m_keyboard = wl_seat_get_keyboard(session->seat());
    // Returning here is fine with one of the two missing: the destructor tests each pointer before
    // it frees it.
    if (!self->m_context || !self->m_keyboard)
        return nullptr;
    // The listener has to be in place before the roundtrip, or the keymap event would be
    // dispatched with no one to take it. The raw pointer stays good when the unique_ptr is moved,
    // as the object itself does not move.
    wl_keyboard_add_listener(self->m_keyboard, &kEvents, self.get());
    self->m_session = std::move(session);
    // The keymap is the compositor's first word to a new keyboard.
    self->m_session->roundtrip();
    return self;
}

SeatKeymap::~SeatKeymap()
{
    // The keyboard goes while m_session is still held: members are released after this body, so
    // the connection outlives the proxy made on it.
    if (m_keyboard) {
        wl_keyboard_destroy(m_keyboard); // the seat is of version 1: no release request
        if (m_session)
            m_session->flush();
    }
    if (m_context)
        xkb_context_unref(m_context);
}

void SeatKeymap::load(int fd, uint32_t size)
{
    void* text = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text == MAP_FAILED)
        return;
    // The text ends in a NUL that `size` counts, hence one byte less. The compiled keymap keeps no
    // pointer into the text, so the mapping can go at once.
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(m_context, static_cast<const char*>(text), size - 1,
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    ::munmap(text, size);
    if (!keymap)
        return;
    load(keymap);
    xkb_keymap_unref(keymap);
}

std::unique_ptr<SeatKeymap> SeatKeymap::ofLayouts(const char* layouts)
{
    std::unique_ptr<SeatKeymap> self(new SeatKeymap);
    self->m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!self->m_context)
        return nullptr;
    // Fields left null, such as rules and model, take libxkbcommon's defaults.
    xkb_rule_names names{};
    names.layout = layouts;
    xkb_keymap* keymap = xkb_keymap_new_from_names(self->m_context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return nullptr;
    self->load(keymap);
    xkb_keymap_unref(keymap);
    return self;
}

void SeatKeymap::load(xkb_keymap* keymap)
{
    // Starts afresh, so that a second keymap does not mix with the first. One that failed to map
    // or compile never gets here, and the previous tables stay.
    m_groups.assign(xkb_keymap_num_layouts(keymap), {});
    m_names.clear();
    for (xkb_layout_index_t group = 0; group < m_groups.size(); ++group) {
        const char* name = xkb_keymap_layout_get_name(keymap, group);
        m_names.push_back(name ? QString::fromUtf8(name) : QString());
        // A key with fewer layouts than the keymap, as Return often is, has its group brought into
        // range by libxkbcommon, so its keysyms are entered under every group.
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap); ++key)
            for (xkb_level_index_t level = 0; level < xkb_keymap_num_levels_for_key(keymap, key, group);
                 ++level) {
                const xkb_keysym_t* syms = nullptr;
                const int count = xkb_keymap_key_get_syms_by_level(keymap, key, group, level, &syms);
                // One number for key and level: key 10 at level 1 gives 10 * 256 + 1 = 2561. It is
                // unique as long as levels stay below 256.
                const uint32_t place = key * 256 + level;
                // A level that gives several keysyms is listed under each of them in `places`,
                // while symAt keeps the first.
                for (int i = 0; i < count; ++i)
                    m_groups[group].places[syms[i]].push_back(place);
                if (count > 0)
                    m_groups[group].symAt.emplace(place, syms[0]);
            }
    }
}

bool SeatKeymap::has(uint32_t keysym, uint32_t group) const
{
    if (m_groups.empty())
        return true;
    return m_groups[group < m_groups.size() ? group : 0].places.count(keysym) > 0;
}

// Unlike has() and hasInEvery(), this is false while no keymap is loaded.
bool SeatKeymap::hasInAny(uint32_t keysym) const
{
    for (const Layout& layout : m_groups)
        if (layout.places.count(keysym))
            return true;
    return false;
}

// Tries each place the first layout has for the keysym. If that is 2560 (key 10, level 0) there
// but 2561 in the second layout, the answer is false although both layouts have it: the same key
// press would not give it in both.
bool SeatKeymap::hasInEvery(uint32_t keysym) const
{
    if (m_groups.empty())
        return true;
    const auto first = m_groups[0].places.find(keysym);
    if (first == m_groups[0].places.end())
        return false;
    // A place that gives it in the first layout and in every other one.
    for (uint32_t place : first->second) {
        bool everywhere = true;
        for (size_t g = 1; g < m_groups.size() && everywhere; ++g) {
            const auto at = m_groups[g].symAt.find(place);
            everywhere = at != m_groups[g].symAt.end() && at->second == keysym;
        }
        if (everywhere)
            return true;
    }
    return false;
}

QString SeatKeymap::layoutName() const
{
    // An out-of-range group falls back to the first layout, as in has(), so the name matches the
    // layout that was searched.
    return m_names.empty() ? QString() : m_names[m_group < m_names.size() ? m_group : 0];
}
