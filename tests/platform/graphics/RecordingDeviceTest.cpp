#include <gtest/gtest.h>

#include "platform/graphics/RecordingDevice.h"
#include "tests/platform/graphics/GraphicsTestScene.h"

using namespace platform::gfx;
using namespace vorn::test;
using Call = RecordingDevice::Call;

TEST(RecordingDevice, RecordsEveryStateAndPrimitiveInOrder)
{
    TestScene scene(8, 8);
    const DeviceSurfacePtr texture = scene.MakeTexture(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF));
    RecordingDevice recorder;
    EXPECT_EQ(recorder.BeginScene(), DD_OK);
    const Rect rect{1, 2, 3, 4};
    EXPECT_EQ(recorder.Clear(1, &rect, D3DCLEAR_TARGET, 0xFF000000, 0, 0), DD_OK);
    EXPECT_EQ(recorder.SetRenderTarget(scene.target, 0), DD_OK);
    EXPECT_EQ(recorder.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE), DD_OK);
    EXPECT_EQ(recorder.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1), DD_OK);
    EXPECT_EQ(recorder.SetTexture(1, texture), DD_OK);
    std::vector<TestVertex> quad;
    AddQuad(quad, 1.5f, 2.5f, 3.5f, 4.5f, 0x80FF0000, 0.25f, 0.5f, 0.75f, 1.0f);
    quad[5].specular = 0x01020304;
    EXPECT_EQ(recorder.DrawPrimitive(D3DPT_TRIANGLELIST, kTestVertexFormat, quad.data(), 6, D3DDP_WAIT), DD_OK);
    const TestVertex2 line[2] = {{0, 1, 0.5f, 1, 0xFF00FF00, 0, 1, 2, 3, 4},
                                 {5, 6, 0, 0.5f, 0xFF0000FF, 7, 8, 9, 10, 11}};
    EXPECT_EQ(recorder.DrawPrimitive(D3DPT_LINELIST, kTestVertex2Format, line, 2, 0), DD_OK);
    EXPECT_EQ(recorder.EndScene(), DD_OK);
    DeviceCaps caps;
    EXPECT_EQ(recorder.GetCaps(caps), DD_OK);
    EXPECT_TRUE(caps.triTextureFilterCaps & D3DPTFILTERCAPS_LINEARMIPLINEAR);

    const auto& records = recorder.Records();
    ASSERT_EQ(records.size(), 10u);
    const Call order[] = {
        Call::BeginScene, Call::Clear,         Call::SetRenderTarget, Call::SetRenderState, Call::SetTextureStageState,
        Call::SetTexture, Call::DrawPrimitive, Call::DrawPrimitive,   Call::EndScene,       Call::GetCaps};
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].call, order[i]) << i;
    EXPECT_EQ(records[1].value, 0xFF000000u);
    ASSERT_EQ(records[1].rects.size(), 1u);
    EXPECT_EQ(records[1].rects[0].bottom, 4);
    EXPECT_EQ(records[2].surface, scene.target);
    EXPECT_EQ(records[3].type, D3DRENDERSTATE_DESTBLEND);
    EXPECT_EQ(records[3].value, D3DBLEND_ONE);
    EXPECT_EQ(records[4].stage, 1u);
    EXPECT_EQ(records[4].type, D3DTSS_TEXCOORDINDEX);
    EXPECT_EQ(records[4].value, 1u);
    EXPECT_EQ(records[5].surface, texture);

    const auto& triangles = records[6];
    EXPECT_EQ(triangles.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(triangles.vertexFormat, kTestVertexFormat);
    EXPECT_EQ(triangles.flags, D3DDP_WAIT);
    ASSERT_EQ(triangles.vertices.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(triangles.vertices[i].x, quad[i].x);
        EXPECT_EQ(triangles.vertices[i].y, quad[i].y);
        EXPECT_EQ(triangles.vertices[i].rhw, 1.0f);
        EXPECT_EQ(triangles.vertices[i].diffuse, 0x80FF0000u);
        EXPECT_EQ(triangles.vertices[i].texCount, 1u);
        EXPECT_EQ(triangles.vertices[i].u[0], quad[i].u);
        EXPECT_EQ(triangles.vertices[i].v[0], quad[i].v);
    }
    EXPECT_EQ(triangles.vertices[5].specular, 0x01020304u);
    const auto& lines = records[7];
    ASSERT_EQ(lines.vertices.size(), 2u);
    EXPECT_EQ(lines.vertices[0].z, 0.5f);
    EXPECT_EQ(lines.vertices[1].rhw, 0.5f);
    EXPECT_EQ(lines.vertices[1].specular, 7u);
    EXPECT_EQ(lines.vertices[1].u[1], 10.0f);
    EXPECT_EQ(lines.vertices[1].v[1], 11.0f);
    EXPECT_EQ(recorder.RecordsOf(Call::DrawPrimitive).size(), 2u);
    recorder.ClearRecords();
    EXPECT_TRUE(recorder.Records().empty());
}

TEST(RecordingDevice, ScriptedFailuresAndForwarding)
{
    TestScene scene(8, 8);
    auto recorder = std::make_shared<RecordingDevice>(scene.d3d);
    recorder->FailNext(Call::DrawPrimitive, DDERR_SURFACELOST);
    std::vector<TestVertex> quad;
    AddQuad(quad, 0, 0, 4, 4, 0xFF0000FF);
    EXPECT_EQ(recorder->DrawPrimitive(D3DPT_TRIANGLELIST, kTestVertexFormat, quad.data(), 6, 0), DDERR_SURFACELOST);
    EXPECT_EQ(scene.Capture().At(1, 1), 0xFF000000u);  // a scripted failure is not passed on
    EXPECT_EQ(recorder->DrawPrimitive(D3DPT_TRIANGLELIST, kTestVertexFormat, quad.data(), 6, 0), DD_OK);
    EXPECT_EQ(scene.Capture().At(1, 1), 0xFF0000FFu);
    EXPECT_EQ(recorder->SetRenderState(D3DRENDERSTATE_ZENABLE, 1), DDERR_UNSUPPORTED);
    EXPECT_EQ(recorder->BeginScene(), D3DERR_SCENE_IN_SCENE);
    const auto& records = recorder->Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].result, DDERR_SURFACELOST);
    EXPECT_EQ(records[1].result, DD_OK);
    EXPECT_EQ(records[2].result, DDERR_UNSUPPORTED);
    EXPECT_EQ(records[3].result, D3DERR_SCENE_IN_SCENE);

    // The software device hands out recording devices when asked to.
    std::shared_ptr<RecordingDevice> made;
    scene.device.SetDevice3DDecorator([&](Device3DPtr inner) {
        made = std::make_shared<RecordingDevice>(std::move(inner));
        return made;
    });
    Device3DPtr d3d;
    ASSERT_EQ(scene.device.CreateDevice3D(scene.target, d3d), DD_OK);
    EXPECT_EQ(d3d, made);
    EXPECT_EQ(d3d->BeginScene(), DD_OK);
    EXPECT_EQ(made->Records().size(), 1u);
}
