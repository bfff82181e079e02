#pragma once

// How a page's command reaches the shell and its reply comes back: the page API
// calls a function the shell's web-process extension puts on the page, the
// extension sends the message's text to the shell as a user message, and the
// shell's reply to that message carries the reply envelope. Nothing of the
// engine's script objects is made or kept on the shell's side.
namespace kestrane {

// On the page: kInvokeFunction(message, done) calls done(envelope) with the
// reply envelope's text, or done(undefined, failure) when no reply came.
inline constexpr const char* kInvokeFunction = "__kestraneInvoke";

// Extension to shell: parameters "(s)", the message's JSON text. The reply's
// parameters are "(s)", the reply envelope.
inline constexpr const char* kInvokeMessage = "kestrane-invoke";
inline constexpr const char* kInvokeRequestType = "(s)";
inline constexpr const char* kInvokeReplyType = "(s)";

}  // namespace kestrane
