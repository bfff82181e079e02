/*
 * Wraps a C callback as a JavaScript function that takes a string and a value, and installs it as
 * a configurable property on the context's global object.
 */
#include "shell/web_extension/page_function.hpp"

#include <memory>

namespace kestrane {

void define_page_function(JSCContext* context, const char* name, TextAndCallback callback,
                          PageFunction function) {
  // A heap copy of the PageFunction goes with the function as its user data. The destroy lambda
  // deletes it when the function value is released.
  GObjectPtr<JSCValue> value(jsc_value_new_function(
      context, name, G_CALLBACK(callback), std::make_unique<PageFunction>(function).release(),
      [](gpointer f) { std::unique_ptr<PageFunction>(static_cast<PageFunction*>(f)); },
      G_TYPE_NONE, 2, G_TYPE_STRING, JSC_TYPE_VALUE));
  GObjectPtr<JSCValue> global(jsc_context_get_global_object(context));
  jsc_value_object_define_property_data(global.get(), name, JSC_VALUE_PROPERTY_CONFIGURABLE,
                                        value.get());
}

}  // namespace kestrane
