#pragma once

#include <array>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "camera/sdk.hpp"

namespace kestrane::camera::testing {

// A code the fake answers for a property a body does not have.
inline constexpr SdkError fake_property_unavailable = 0x50;

struct FakeBody {
  std::string name_bytes;  // the raw product-name field, NUL-terminated or not
  std::map<PropertyId, std::uint32_t> values;
  // What the property descriptions list; a list longer than 128 reports its
  // whole length as the count, as a misbehaving body might.
  std::map<PropertyId, std::vector<std::int32_t>> choices;
  std::array<std::int32_t, 2> wb_shift{};  // amber/blue, green/magenta
};

// A file the body announces for transfer.
struct FakeItem {
  std::string name;  // the raw file-name field, NUL-terminated or not
  std::vector<std::byte> data;
  std::optional<std::uint64_t> size;  // the size reported; the data's by default
};

FakeBody named_body(std::string name_bytes);

struct Call {
  std::string name;
  RawRef ref = RawRef::null;
  PropertyId property = 0;
  std::uint32_t value = 0;  // what a 4-byte write wrote
  SdkError result = 0;
};

// A scriptable camera SDK. Every call is recorded in order with its result;
// results can be scripted per call (and per property); events reach the
// handlers only inside EdsGetEvent; references are counted so tests can tell
// what was released, how often and on which thread.
class FakeSdk final : public CameraSdk {
 public:
  void add_body(FakeBody body);
  // The next calls named `call` (for `property` only, when given) answer
  // `codes` in order, then `then` for ever when given. A scripted 0 lets the
  // call do its normal work.
  void script(std::string call, std::vector<SdkError> codes, std::optional<SdkError> then = {},
              std::optional<PropertyId> property = {});
  void throw_on(std::string call);
  // After a write, reads keep showing the old value for `reads` more reads
  // (for ever without a count).
  void delay_writes(PropertyId property, std::optional<int> reads);
  void set_child_count(std::int32_t count);
  void queue_state_event(std::uint32_t event);
  void queue_object_event(std::uint32_t event);
  // A transfer request for `item`, delivered by the next event pump.
  void queue_transfer(FakeItem item);
  // Every shutter release that succeeds announces these files.
  void on_shutter(std::vector<FakeItem> items);
  // The JPEG each live-view download delivers; without one the body answers
  // "not ready" (0xA102).
  void set_live_frame(std::vector<std::byte> frame);
  // The next call named `call` blocks until release_hold().
  void hold(std::string call);
  bool await_held();
  void release_hold();

  std::vector<Call> calls() const;
  // The calls' names in order, the event pumps left out.
  std::vector<std::string> call_names() const;
  int count(std::string_view call) const;
  std::optional<std::uint32_t> value(std::size_t body, PropertyId property) const;
  std::array<std::int32_t, 2> wb_shift(std::size_t body) const;
  int live_refs() const;
  int bad_releases() const;
  int foreign_thread_releases() const;

  SdkError EdsInitializeSDK() override;
  SdkError EdsGetCameraList(RawRef& list) override;
  SdkError EdsGetChildCount(RawRef list, std::int32_t& count) override;
  SdkError EdsGetChildAtIndex(RawRef list, std::int32_t index, RawRef& child) override;
  SdkError EdsOpenSession(RawRef camera) override;
  SdkError EdsCloseSession(RawRef camera) override;
  SdkError EdsGetPropertyData(RawRef ref, PropertyId id, std::int32_t param,
                              std::span<std::byte> out) override;
  SdkError EdsSetPropertyData(RawRef ref, PropertyId id, std::int32_t param,
                              std::span<const std::byte> value) override;
  SdkError EdsGetPropertyDesc(RawRef ref, PropertyId id, PropertyDesc& desc) override;
  SdkError EdsSendCommand(RawRef camera, std::uint32_t command, std::int32_t param) override;
  SdkError EdsSetCapacity(RawRef camera, Capacity capacity) override;
  SdkError EdsSetObjectEventHandler(RawRef camera, std::uint32_t event,
                                    ObjectEventHandler handler) override;
  SdkError EdsSetCameraStateEventHandler(RawRef camera, std::uint32_t event,
                                         StateEventHandler handler) override;
  SdkError EdsGetEvent() override;
  SdkError EdsGetDirectoryItemInfo(RawRef item, DirectoryItemInfo& info) override;
  SdkError EdsCreateMemoryStream(std::uint64_t size, RawRef& stream) override;
  SdkError EdsDownload(RawRef item, std::uint64_t size, RawRef stream) override;
  SdkError EdsDownloadComplete(RawRef item) override;
  SdkError EdsDownloadCancel(RawRef item) override;
  SdkError EdsGetPointer(RawRef stream, const std::byte*& bytes) override;
  SdkError EdsGetLength(RawRef stream, std::uint64_t& length) override;
  SdkError EdsCreateEvfImageRef(RawRef stream, RawRef& image) override;
  SdkError EdsDownloadEvfImage(RawRef camera, RawRef image) override;
  SdkError EdsRelease(RawRef ref) override;

 private:
  enum class Kind { List, Body, Item, Stream, Image };
  struct RefInfo {
    Kind kind;
    std::size_t body = 0;
    std::thread::id owner;
    FakeItem item;                 // Item
    std::vector<std::byte> data;   // Stream
    RawRef stream = RawRef::null;  // Image
  };
  struct Script {
    std::deque<SdkError> codes;
    std::optional<SdkError> then;
  };
  struct PendingWrite {
    std::uint32_t value;
    std::optional<int> reads_left;
  };
  struct PendingShift {
    std::array<std::int32_t, 2> value;
    std::optional<int> reads_left;
  };

  // Records the call and answers its scripted code, if any; holds and throws.
  std::optional<SdkError> begin(std::unique_lock<std::mutex>& lock, std::string name, RawRef ref,
                                PropertyId property = 0, std::uint32_t value = 0);
  SdkError finish(SdkError result);
  RawRef mint(Kind kind, std::size_t body = 0);
  RefInfo* find(RawRef ref, Kind kind);
  const RefInfo* find(RawRef ref, Kind kind) const;
  FakeBody* session_body(RawRef ref);
  std::uint32_t visible_value(FakeBody& body, std::size_t index, PropertyId id);
  std::array<std::int32_t, 2> visible_shift(FakeBody& body, std::size_t index);

  mutable std::mutex mutex_;
  std::condition_variable held_signal_;
  std::vector<FakeBody> bodies_;
  std::vector<bool> sessions_;
  std::map<std::pair<std::string, PropertyId>, Script> scripts_;
  std::optional<std::string> throw_on_;
  std::optional<std::string> hold_;
  bool holding_ = false;
  std::optional<std::int32_t> child_count_;
  std::map<std::pair<std::size_t, PropertyId>, PendingWrite> pending_;
  std::map<PropertyId, std::optional<int>> write_delays_;
  std::deque<std::uint32_t> state_events_;
  std::deque<std::pair<std::uint32_t, FakeItem>> object_events_;
  std::vector<FakeItem> shot_files_;
  std::optional<std::vector<std::byte>> live_frame_;
  std::map<std::size_t, PendingShift> pending_shifts_;
  ObjectEventHandler object_handler_;
  StateEventHandler state_handler_;
  std::vector<Call> calls_;
  std::map<RawRef, RefInfo> refs_;
  std::uintptr_t last_ref_ = 0;
  int bad_releases_ = 0;
  int foreign_releases_ = 0;
};

}  // namespace kestrane::camera::testing
