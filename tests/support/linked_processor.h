// A fixture for white-box tests: a processor created through the module's
// own objects linked into the test binary (not the loaded bundle), so that
// the test reaches its fields; initialized with a host context of its own
// and released at the end. Only test binaries that link the module's object
// libraries include this.
#pragma once

#include <gtest/gtest.h>

#include "host_doubles.h"
#include "vst3/description.h"
#include "vst3/factory.h"
#include "vst3/processor.h"

namespace hv_test {

class LinkedProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        void* obj = nullptr;
        ASSERT_EQ(factoryCreateInstance(nullptr, (vst3::FIDString)dataPluginCID.bytes,
                                        (vst3::FIDString)vst3::IComponent_iid.bytes, &obj),
                  vst3::kResultOk);
        component = (vst3::IComponent*)obj;
        plugin = pluginFromIComponent(component);
        ASSERT_EQ(component->vtbl->initialize(component, context.unknown()), vst3::kResultOk);
    }
    void TearDown() override {
        if (component) component->vtbl->release(component);
    }

    HostContext context;
    vst3::IComponent* component = nullptr;
    pluginObject* plugin = nullptr;
};

}  // namespace hv_test
