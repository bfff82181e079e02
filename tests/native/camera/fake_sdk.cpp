/*
 * Simulates the camera SDK for tests. Every Eds entry point takes mutex_ and passes through begin,
 * which may throw, park the call or return a scripted error, and logs the call in calls_. The call
 * then resolves handles minted into refs_, acts on the FakeBody of an opened session, and records
 * its result through finish. The test-facing setters configure the same state under the same lock.
 * Property writes can be held back so a value shows only after some reads, and EdsGetEvent turns
 * queued events into item handles and calls the registered handlers after unlocking.
 */
#include "fake_sdk.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace kestrane::camera::testing {

// Only the name is set, so every other property read and every choice list fails with
// fake_property_unavailable.
FakeBody named_body(std::string name_bytes) { return FakeBody{std::move(name_bytes), {}, {}, {}}; }

// bodies_ and sessions_ grow together, so a body's position is its index in both, and that is the
// index value() and wb_shift() take.
void FakeSdk::add_body(FakeBody body) {
  std::lock_guard lock(mutex_);
  bodies_.push_back(std::move(body));
  sessions_.push_back(false);
}

// Scripts are keyed by call name and property, with 0 standing for any property. The codes are
// used once each, in order, and then the then code repeats for every later call. A new script for
// the same key replaces the old one along with its unused codes.
void FakeSdk::script(std::string call, std::vector<SdkError> codes, std::optional<SdkError> then,
                     std::optional<PropertyId> property) {
  std::lock_guard lock(mutex_);
  scripts_[{std::move(call), property.value_or(0)}] = Script{{codes.begin(), codes.end()}, then};
}

void FakeSdk::throw_on(std::string call) {
  std::lock_guard lock(mutex_);
  throw_on_ = std::move(call);
}

// reads is how many reads of the property still show the old value after a write; nullopt keeps
// the write hidden for good.
void FakeSdk::delay_writes(PropertyId property, std::optional<int> reads) {
  std::lock_guard lock(mutex_);
  write_delays_[property] = reads;
}

// Overrides the count EdsGetChildCount reports, which can then disagree with the bodies actually
// present.
void FakeSdk::set_child_count(std::int32_t count) {
  std::lock_guard lock(mutex_);
  child_count_ = count;
}

void FakeSdk::queue_state_event(std::uint32_t event) {
  std::lock_guard lock(mutex_);
  state_events_.push_back(event);
}

void FakeSdk::queue_object_event(std::uint32_t event) {
  std::lock_guard lock(mutex_);
  object_events_.emplace_back(event, FakeItem{});
}

void FakeSdk::queue_transfer(FakeItem item) {
  std::lock_guard lock(mutex_);
  object_events_.emplace_back(object_event_transfer_request, std::move(item));
}

// The items are kept after use, so every EdsSendCommand queues transfers for the same items again.
void FakeSdk::on_shutter(std::vector<FakeItem> items) {
  std::lock_guard lock(mutex_);
  shot_files_ = std::move(items);
}

void FakeSdk::set_live_frame(std::vector<std::byte> frame) {
  std::lock_guard lock(mutex_);
  live_frame_ = std::move(frame);
}

void FakeSdk::hold(std::string call) {
  std::lock_guard lock(mutex_);
  hold_ = std::move(call);
}

// Blocks for up to five seconds of real time waiting for a call to park in begin; false means none
// did.
bool FakeSdk::await_held() {
  std::unique_lock lock(mutex_);
  return held_signal_.wait_for(lock, std::chrono::seconds(5), [this] { return holding_; });
}

// The lock is dropped before notifying. The parked call wakes once hold_ no longer matches its
// name, and it then runs normally.
void FakeSdk::release_hold() {
  {
    std::lock_guard lock(mutex_);
    hold_.reset();
  }
  held_signal_.notify_all();
}

std::vector<Call> FakeSdk::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

// Works on the copy from calls(), so the lock is taken once and the filtering happens outside it.
std::vector<std::string> FakeSdk::call_names() const {
  std::vector<std::string> names;
  for (const Call& call : calls()) {
    if (call.name != "EdsGetEvent") names.push_back(call.name);
  }
  return names;
}

int FakeSdk::count(std::string_view name) const {
  const auto all = calls();
  return static_cast<int>(std::ranges::count(all, name, &Call::name));
}

// Reads the stored value directly, so a pending delayed write is not shown and no read count is
// used up. bodies_.at throws on a bad index.
std::optional<std::uint32_t> FakeSdk::value(std::size_t body, PropertyId property) const {
  std::lock_guard lock(mutex_);
  const auto& values = bodies_.at(body).values;
  const auto found = values.find(property);
  if (found == values.end()) return std::nullopt;
  return found->second;
}

std::array<std::int32_t, 2> FakeSdk::wb_shift(std::size_t body) const {
  std::lock_guard lock(mutex_);
  return bodies_.at(body).wb_shift;
}

int FakeSdk::live_refs() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(refs_.size());
}

int FakeSdk::bad_releases() const {
  std::lock_guard lock(mutex_);
  return bad_releases_;
}

int FakeSdk::foreign_thread_releases() const {
  std::lock_guard lock(mutex_);
  return foreign_releases_;
}

// Runs before each call's own work, with the lock held. The throw happens before the call is
// logged. A parked call waits on held_signal_, which releases mutex_ so other calls and the test
// can go on. A script for the exact property wins over the any-property one, and a script whose
// codes are spent and that has no then code is skipped. A scripted 0 is logged but lets the call
// proceed, and finish then records the real result. For example, script with codes {0x2} for ISO
// writes fails the first ISO write with 2, and the second finds nothing left and performs the
// write.
std::optional<SdkError> FakeSdk::begin(std::unique_lock<std::mutex>& lock, std::string name,
                                       RawRef ref, PropertyId property, std::uint32_t value) {
  if (throw_on_ == name) throw std::runtime_error("scripted failure in " + name);
  if (hold_ == name) {
    holding_ = true;
    held_signal_.notify_all();
    held_signal_.wait(lock, [&] { return hold_ != name; });
    holding_ = false;
  }
  calls_.push_back(Call{name, ref, property, value, 0});
  for (const PropertyId key : {property, PropertyId{0}}) {
    const auto found = scripts_.find({name, key});
    if (found == scripts_.end()) continue;
    Script& script = found->second;
    SdkError code = 0;
    if (!script.codes.empty()) {
      code = script.codes.front();
      script.codes.pop_front();
    } else if (script.then) {
      code = *script.then;
    } else {
      continue;
    }
    calls_.back().result = code;
    if (code != 0) return code;
    return std::nullopt;
  }
  return std::nullopt;
}

// Relies on begin having appended this call's entry and on the caller still holding the lock.
SdkError FakeSdk::finish(SdkError result) {
  calls_.back().result = result;
  return result;
}

// Handles come from a running counter and are never reused. The minting thread is stored as the
// owner so EdsRelease can count releases from other threads.
RawRef FakeSdk::mint(Kind kind, std::size_t body) {
  const auto ref = static_cast<RawRef>(++last_ref_);
  refs_.emplace(ref, RefInfo{kind, body, std::this_thread::get_id(), {}, {}, RawRef::null});
  return ref;
}

// Returns null for an unknown handle or one of another kind, so passing a list where a body is
// expected fails like a bad handle.
FakeSdk::RefInfo* FakeSdk::find(RawRef ref, Kind kind) {
  const auto found = refs_.find(ref);
  return found != refs_.end() && found->second.kind == kind ? &found->second : nullptr;
}

const FakeSdk::RefInfo* FakeSdk::find(RawRef ref, Kind kind) const {
  const auto found = refs_.find(ref);
  return found != refs_.end() && found->second.kind == kind ? &found->second : nullptr;
}

// A body handle counts only after EdsOpenSession has run for its body index and before
// EdsCloseSession runs. Handles minted separately for the same index share that state.
FakeBody* FakeSdk::session_body(RawRef ref) {
  const RefInfo* info = find(ref, Kind::Body);
  return info && sessions_[info->body] ? &bodies_[info->body] : nullptr;
}

// Each read while the count is above 0 lowers it and shows the old value; the read that finds 0
// applies the write. With delay_writes(iso, 3), the first three reads show the old value and the
// fourth shows the new one. A nullopt count is never applied, and operator[] yields 0 for a
// property that has only a pending write.
std::uint32_t FakeSdk::visible_value(FakeBody& body, std::size_t index, PropertyId id) {
  const auto pending = pending_.find({index, id});
  if (pending != pending_.end() && pending->second.reads_left) {
    if (*pending->second.reads_left == 0) {
      body.values[id] = pending->second.value;
      pending_.erase(pending);
    } else {
      --*pending->second.reads_left;
    }
  }
  return body.values[id];
}

// Uses the same countdown as visible_value, for the single pending shift each body may have.
std::array<std::int32_t, 2> FakeSdk::visible_shift(FakeBody& body, std::size_t index) {
  const auto pending = pending_shifts_.find(index);
  if (pending != pending_shifts_.end() && pending->second.reads_left) {
    if (*pending->second.reads_left == 0) {
      body.wb_shift = pending->second.value;
      pending_shifts_.erase(pending);
    } else {
      --*pending->second.reads_left;
    }
  }
  return body.wb_shift;
}

SdkError FakeSdk::EdsInitializeSDK() {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsInitializeSDK", RawRef::null)) return *code;
  return finish(0);
}

SdkError FakeSdk::EdsGetCameraList(RawRef& list) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsGetCameraList", RawRef::null)) return *code;
  list = mint(Kind::List);
  return finish(0);
}

// Fails for a handle that is not a list.
SdkError FakeSdk::EdsGetChildCount(RawRef list, std::int32_t& count) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsGetChildCount", list)) return *code;
  if (!find(list, Kind::List)) return finish(fake_property_unavailable);
  count = child_count_.value_or(static_cast<std::int32_t>(bodies_.size()));
  return finish(0);
}

// Every call mints a fresh handle, even for an index already handed out.
SdkError FakeSdk::EdsGetChildAtIndex(RawRef list, std::int32_t index, RawRef& child) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsGetChildAtIndex", list)) return *code;
  if (!find(list, Kind::List) || index < 0 || std::size_t(index) >= bodies_.size()) {
    return finish(fake_property_unavailable);
  }
  child = mint(Kind::Body, std::size_t(index));
  return finish(0);
}

SdkError FakeSdk::EdsOpenSession(RawRef camera) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsOpenSession", camera)) return *code;
  const RefInfo* info = find(camera, Kind::Body);
  if (!info) return finish(fake_property_unavailable);
  sessions_[info->body] = true;
  return finish(0);
}

SdkError FakeSdk::EdsCloseSession(RawRef camera) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsCloseSession", camera)) return *code;
  const RefInfo* info = find(camera, Kind::Body);
  if (!info) return finish(fake_property_unavailable);
  sessions_[info->body] = false;
  return finish(0);
}

// The size argument is ignored and the span's size is checked instead. The name is copied up to
// the smaller of the buffer and the name, and nothing else is written, so a longer buffer keeps
// its old tail.
SdkError FakeSdk::EdsGetPropertyData(RawRef ref, PropertyId id, std::int32_t,
                                     std::span<std::byte> out) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsGetPropertyData", ref, id)) return *code;
  FakeBody* body = session_body(ref);
  if (!body) return finish(fake_property_unavailable);
  if (id == property::product_name) {
    std::memcpy(out.data(), body->name_bytes.data(), std::min(out.size(), body->name_bytes.size()));
    return finish(0);
  }
  const std::size_t index = find(ref, Kind::Body)->body;
  // The shift needs a buffer of exactly its own size, two 32-bit values.
  if (id == property::wb_shift) {
    if (out.size() != sizeof body->wb_shift) return finish(fake_property_unavailable);
    const auto shift = visible_shift(*body, index);
    std::memcpy(out.data(), shift.data(), sizeof shift);
    return finish(0);
  }
  // Other properties need a four-byte buffer and either a stored value or a pending write.
  if (out.size() != 4 || (!body->values.contains(id) && !pending_.contains({index, id}))) {
    return finish(fake_property_unavailable);
  }
  const std::uint32_t value = visible_value(*body, index, id);
  std::memcpy(out.data(), &value, sizeof value);
  return finish(0);
}

// The payload is decoded before locking so that begin can log the written value; other sizes log
// 0. The shift branch goes first because its eight-byte payload would be refused by the general
// path. Without a delay the value is stored at once; with one it waits in pending_, replacing any
// earlier pending write to the same property.
SdkError FakeSdk::EdsSetPropertyData(RawRef ref, PropertyId id, std::int32_t,
                                     std::span<const std::byte> value) {
  std::uint32_t written = 0;
  if (value.size() == sizeof written) std::memcpy(&written, value.data(), sizeof written);
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsSetPropertyData", ref, id, written)) return *code;
  FakeBody* body = session_body(ref);
  if (body && id == property::wb_shift && value.size() == sizeof body->wb_shift) {
    std::array<std::int32_t, 2> shift{};
    std::memcpy(shift.data(), value.data(), sizeof shift);
    const auto delay = write_delays_.find(id);
    if (delay == write_delays_.end()) {
      body->wb_shift = shift;
    } else {
      pending_shifts_[find(ref, Kind::Body)->body] = PendingShift{shift, delay->second};
    }
    return finish(0);
  }
  if (!body || value.size() != sizeof written) return finish(fake_property_unavailable);
  const auto delay = write_delays_.find(id);
  if (delay == write_delays_.end()) {
    body->values[id] = written;
  } else {
    pending_[{find(ref, Kind::Body)->body, id}] = PendingWrite{written, delay->second};
  }
  return finish(0);
}

// num_elements reports the full count while values gets only what fits, so a longer list is cut to
// the array's capacity.
SdkError FakeSdk::EdsGetPropertyDesc(RawRef ref, PropertyId id, PropertyDesc& desc) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsGetPropertyDesc", ref, id)) return *code;
  FakeBody* body = session_body(ref);
  if (!body || !body->choices.contains(id)) return finish(fake_property_unavailable);
  const auto& choices = body->choices.at(id);
  desc = {};
  desc.num_elements = static_cast<std::int32_t>(choices.size());
  std::copy_n(choices.begin(), std::min(choices.size(), desc.values.size()), desc.values.begin());
  return finish(0);
}

// Any command, whatever its code, queues one transfer per shot item.
SdkError FakeSdk::EdsSendCommand(RawRef camera, std::uint32_t command, std::int32_t) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsSendCommand", camera, 0, command)) return *code;
  if (!session_body(camera)) return finish(fake_property_unavailable);
  for (const FakeItem& item : shot_files_) {
    object_events_.emplace_back(object_event_transfer_request, item);
  }
  return finish(0);
}

SdkError FakeSdk::EdsSetCapacity(RawRef camera, Capacity) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsSetCapacity", camera)) return *code;
  return finish(0);
}

// Only one handler is kept, whatever the event code; a later registration replaces it.
SdkError FakeSdk::EdsSetObjectEventHandler(RawRef camera, std::uint32_t event,
                                           ObjectEventHandler handler) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsSetObjectEventHandler", camera, 0, event)) return *code;
  object_handler_ = std::move(handler);
  return finish(0);
}

// As with the object handler, the last registration wins regardless of event code.
SdkError FakeSdk::EdsSetCameraStateEventHandler(RawRef camera, std::uint32_t event,
                                                StateEventHandler handler) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsSetCameraStateEventHandler", camera, 0, event)) return *code;
  state_handler_ = std::move(handler);
  return finish(0);
}

// A scripted error returns before the queues are touched, so queued events stay for the next poll.
// Otherwise both queues are taken whole and each object event gets a fresh item handle. The
// handlers are copied and run after unlocking because they may call back into this SDK, for
// example EdsDownload or EdsRelease, and mutex_ is not recursive. State events go out before
// object events, and an item with no handler is released at once so no handle is left behind.
SdkError FakeSdk::EdsGetEvent() {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsGetEvent", RawRef::null)) return *code;
  finish(0);
  auto states = std::exchange(state_events_, {});
  std::vector<std::pair<std::uint32_t, RawRef>> objects;
  for (auto& [event, item] : std::exchange(object_events_, {})) {
    const RawRef ref = mint(Kind::Item);
    refs_.at(ref).item = std::move(item);
    objects.emplace_back(event, ref);
  }
  const auto object_handler = object_handler_;
  const auto state_handler = state_handler_;
  lock.unlock();
  for (const std::uint32_t event : states) {
    if (state_handler) state_handler(event, 0);
  }
  for (const auto& [event, item] : objects) {
    if (object_handler) {
      object_handler(event, item);
    } else {
      EdsRelease(item);
    }
  }
  return 0;
}

// A set size overrides the data length, so a test can report a size that does not match the bytes.
// The name is cut to the info buffer's length.
SdkError FakeSdk::EdsGetDirectoryItemInfo(RawRef item, DirectoryItemInfo& info) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsGetDirectoryItemInfo", item)) return *code;
  const RefInfo* info_of = find(item, Kind::Item);
  if (!info_of) return finish(fake_property_unavailable);
  const FakeItem& fake = info_of->item;
  info.size = fake.size.value_or(fake.data.size());
  std::copy_n(fake.name.begin(), std::min(fake.name.size(), info.file_name.size()),
              info.file_name.begin());
  return finish(0);
}

SdkError FakeSdk::EdsCreateMemoryStream(std::uint64_t, RawRef& stream) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsCreateMemoryStream", RawRef::null)) return *code;
  stream = mint(Kind::Stream);
  return finish(0);
}

// Copies the item's bytes into the stream, replacing whatever it held; the size argument is not
// checked.
SdkError FakeSdk::EdsDownload(RawRef item, std::uint64_t, RawRef stream) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsDownload", item)) return *code;
  const RefInfo* source = find(item, Kind::Item);
  RefInfo* target = find(stream, Kind::Stream);
  if (!source || !target) return finish(fake_property_unavailable);
  target->data = source->item.data;
  return finish(0);
}

SdkError FakeSdk::EdsDownloadComplete(RawRef item) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsDownloadComplete", item)) return *code;
  return finish(0);
}

SdkError FakeSdk::EdsDownloadCancel(RawRef item) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsDownloadCancel", item)) return *code;
  return finish(find(item, Kind::Item) ? 0 : fake_property_unavailable);
}

// An empty stream gives a null pointer rather than a pointer to zero bytes.
SdkError FakeSdk::EdsGetPointer(RawRef stream, const std::byte*& bytes) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsGetPointer", stream)) return *code;
  const RefInfo* info = find(stream, Kind::Stream);
  if (!info) return finish(fake_property_unavailable);
  bytes = info->data.empty() ? nullptr : info->data.data();
  return finish(0);
}

SdkError FakeSdk::EdsGetLength(RawRef stream, std::uint64_t& length) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsGetLength", stream)) return *code;
  const RefInfo* info = find(stream, Kind::Stream);
  if (!info) return finish(fake_property_unavailable);
  length = info->data.size();
  return finish(0);
}

// The image records its stream so that EdsDownloadEvfImage can fill that stream.
SdkError FakeSdk::EdsCreateEvfImageRef(RawRef stream, RawRef& image) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsCreateEvfImageRef", stream)) return *code;
  if (!find(stream, Kind::Stream)) return finish(fake_property_unavailable);
  image = mint(Kind::Image);
  refs_.at(image).stream = stream;
  return finish(0);
}

// Once the handle checks pass, the call fails with the fixed code 0xA102 if no frame is set. With
// a frame set, each call copies the same frame into the stream.
SdkError FakeSdk::EdsDownloadEvfImage(RawRef camera, RawRef image) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsDownloadEvfImage", camera)) return *code;
  const RefInfo* info = find(image, Kind::Image);
  RefInfo* stream = info ? find(info->stream, Kind::Stream) : nullptr;
  if (!session_body(camera) || !stream) return finish(fake_property_unavailable);
  if (!live_frame_) return finish(0xA102);
  stream->data = *live_frame_;
  return finish(0);
}

// An unknown handle, including one already released, is counted in bad_releases_. A release from a
// thread other than the minting one still succeeds but is counted in foreign_releases_.
SdkError FakeSdk::EdsRelease(RawRef ref) {
  std::unique_lock lock(mutex_);
  if (auto code = begin(lock, "EdsRelease", ref)) return *code;
  const auto found = refs_.find(ref);
  if (found == refs_.end()) {
    ++bad_releases_;
    return finish(fake_property_unavailable);
  }
  if (found->second.owner != std::this_thread::get_id()) ++foreign_releases_;
  refs_.erase(found);
  return finish(0);
}

}  // namespace kestrane::camera::testing
