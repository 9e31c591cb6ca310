#include "render/ui_renderer.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "platform/input.h"
#include "platform/render.h"
#include "render/model_icons.h"
#include "render/ui_gl.h"

namespace stilts::render {
namespace {

const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The header keeps ImGui out and names its letter type as it is.
static_assert(std::is_same_v<ImWchar, unsigned short>);

// Latin-1 plus the punctuation and symbols menus are likely to use.
const ImWchar kGlyphs[] = {0x0020, 0x00FF, 0x0152, 0x0153, 0x2013, 0x2014, 0x2018, 0x201E, 0x2022,
                           0x2022, 0x2026, 0x2026, 0x20AC, 0x20AC, 0x2190, 0x2193, 0x25B6, 0x25B6,
                           0x25C0, 0x25C0, 0x2605, 0x2606, 0x2713, 0x2714, 0x2764, 0x2764, 0};

// Font sizes baked into the atlas, in canvas units; a text uses the nearest size at or above
// its own, drawn slightly smaller.
constexpr float kBoldSizes[] = {16, 26, 40, 64, 100};
constexpr float kRegularSizes[] = {16, 26, 40};

constexpr float kButtonLip = 5;        // canvas units of darker edge under a button face
constexpr float kPushShrink = 0.06f;   // share of its size a pushed button gives up
constexpr float kPushSeconds = 0.16f;  // a released button springs back over this

ImU32 ToU32(Color c, float alphaScale = 1) {
  return ImGui::ColorConvertFloat4ToU32(
      ImVec4(Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a * alphaScale)));
}

// Blends the colour channels but keeps the alpha of `a`, so tinting never changes how see-through
// something is.
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a};
}

// Perceived brightness with the Rec. 601 weights. It decides between dark and white button labels,
// whether text gets a shadow, and the grey of a disabled button.
float Luminance(Color c) {
  return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

// By extension, without allocating: it runs for every sprite every frame.
bool IsImageFile(std::string_view path) {
  for (std::string_view ext : {".png", ".jpg", ".jpeg", ".bmp", ".tga"}) {
    // A bare ".png" has no file name and is refused. The list is lower case, so lowering the
    // path's characters alone makes the comparison ignore case.
    if (path.size() <= ext.size()) continue;
    std::string_view tail = path.substr(path.size() - ext.size());
    bool same = true;
    for (size_t i = 0; i < ext.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(tail[i])) == ext[i];
    if (same) return true;
  }
  return false;
}

// End of the longest run of whole words from `start` that fits `maxWidth`; a single word wider
// than that is kept whole.
const char* WrapAt(ImFont* font, float px, const char* start, const char* end, float maxWidth) {
  // A box with no width cannot guide wrapping, so the text stays on one line.
  if (maxWidth <= 0) return end;
  const char* fit = nullptr;
  const char* p = start;
  while (p < end) {
    const char* wordEnd = std::find(p, end, ' ');
    // The width is measured from `start`, not from the current word, so spaces between words
    // count. For "one two three" with room for "one two", the third pass is too wide and the end
    // of "two" is returned. If even the first word is too wide, `fit` is still null and that
    // word's end is returned, which lets the caller's loop move on.
    if (font->CalcTextSizeA(px, FLT_MAX, 0, start, wordEnd).x > maxWidth + 0.5f)
      return fit ? fit : wordEnd;
    fit = wordEnd;
    p = wordEnd;
    while (p < end && *p == ' ') ++p;
  }
  return end;
}

// The width of the text's widest word at `px`.
float WidestWord(ImFont* font, float px, const std::string& text) {
  float widest = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* stop = std::find_if(p, end, [](char c) { return c == ' ' || c == '\n'; });
    if (stop > p) widest = std::max(widest, font->CalcTextSizeA(px, FLT_MAX, 0, p, stop).x);
    p = stop + 1;
  }
  return widest;
}

constexpr std::string_view kIconPrefix = "icon:";
constexpr double kAppearSeconds = 0.22;  // menus fade and slide in over this long
constexpr float kAppearSlide = 28;       // canvas units a menu rises while it fades in

// The top UI element an element hangs from: menus fade in as one.
const GameObject* RootOf(const GameObject& o) {
  // The walk goes on to the top of the hierarchy, so the outermost ancestor with a UiRect wins
  // even if parents without one lie between. With no such ancestor the element is its own root.
  const GameObject* root = &o;
  for (Transform* p = o.transform().parent(); p; p = p->parent())
    if (p->gameObject().GetComponent<UiRect>()) root = &p->gameObject();
  return root;
}

}  // namespace

UiRenderer::UiRenderer(TextureCache& textures) : textures_(textures) {
  IMGUI_CHECKVERSION();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  io.BackendRendererName = "stilts";
#ifndef __EMSCRIPTEN__
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;  // see UiGl::Draw
#endif
  gl_ = std::make_unique<UiGl>();
  lines_.reserve(16);
}

UiRenderer::~UiRenderer() {
  gl_.reset();
  ImGui::DestroyContext(context_);
}

void UiRenderer::FinishPrograms() {
  gl_->FinishProgram();
}

void UiRenderer::CollectGlyphs(const std::vector<UiRect*>& elements) {
  ImFontGlyphRangesBuilder letters;
  // What ImGui draws for a letter the fonts lack, so a miss still looks like one.
  letters.AddChar('?');
  for (UiRect* rect : elements) {
    const GameObject& o = rect->gameObject();
    if (const auto* text = o.GetComponent<UiText>()) letters.AddText(text->text.c_str());
    if (const auto* button = o.GetComponent<UiButton>()) letters.AddText(button->label.c_str());
    if (const auto* field = o.GetComponent<UiInputField>()) {
      letters.AddText(field->text.c_str());
      letters.AddText(field->placeholder.c_str());
    }
  }
  ImVector<ImWchar> ranges;
  letters.BuildRanges(&ranges);
  firstGlyphs_.assign(ranges.begin(), ranges.end());
}

void UiRenderer::BuildFonts(float scale, const ImWchar* glyphs) {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  regular_.clear();
  bold_.clear();
  std::error_code ec;
  bool haveFiles =
      std::filesystem::exists(kBoldFont, ec) && std::filesystem::exists(kRegularFont, ec);
  auto add = [&](const char* file, float units, std::vector<Sized>& out) {
    // Past ~160 px the atlas grows by megabytes per size; bigger text is drawn magnified.
    float px = Clamp(std::round(units * scale), 8.0f, 160.0f);
    if (!out.empty() && out.back().pixels >= px) return;
    ImFontConfig cfg;
    cfg.OversampleH = px < 48 ? 2 : 1;
    cfg.OversampleV = 1;
    ImFont* f = haveFiles ? io.Fonts->AddFontFromFileTTF(file, px, &cfg, glyphs) : nullptr;
    if (!f) {
      // Without the DejaVu files, ImGui's built-in font still keeps every text readable.
      ImFontConfig fallback;
      fallback.SizePixels = px;
      fallback.GlyphRanges = glyphs;
      f = io.Fonts->AddFontDefault(&fallback);
    }
    out.push_back({px, f});
  };
  for (float s : kBoldSizes) add(kBoldFont, s, bold_);
  for (float s : kRegularSizes) add(kRegularFont, s, regular_);
  fontScale_ = scale;
  allGlyphs_ = glyphs == kGlyphs;
  unsigned char* coverage = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsAlpha8(&coverage, &w, &h);
  io.Fonts->SetTexID(
      reinterpret_cast<ImTextureID>(static_cast<intptr_t>(gl_->SetFontAtlas(coverage, w, h))));
  io.Fonts->ClearTexData();  // on the GPU now
}

ImFont* UiRenderer::Pick(Face face, float pixels) const {
  const auto& sizes = face == Face::Bold ? bold_ : regular_;
  for (const Sized& s : sizes)
    if (s.pixels >= pixels * 0.92f) return s.font;
  return sizes.back().font;
}

void UiRenderer::Draw(World& world, int width, int height, UiHover hover, float dt) {
  ImGui::SetCurrentContext(context_);
  fit_ = CanvasFit::For(width, height);
  Ui& ui = world.ui();
  ui.Elements(drawList_);
  // Baking every size of every letter costs a phone a few hundred milliseconds: the first frame
  // bakes only the letters it shows, and the next one all of them.
  float ratio = fontScale_ > 0 ? fit_.scale / fontScale_ : 1;
  if (fontScale_ == 0) {
    CollectGlyphs(drawList_);
    BuildFonts(fit_.scale, firstGlyphs_.data());
  } else if (!allGlyphs_ || ratio > 1.2f || ratio < 0.83f) {
    BuildFonts(fit_.scale, kGlyphs);
  }
  clock_ += dt;

  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  io.DisplayFramebufferScale = ImVec2(1, 1);
  io.DeltaTime = dt > 0 ? dt : 1.0f / 60;
  ImGui::NewFrame();
  list_ = ImGui::GetBackgroundDrawList();

  const float s = fit_.scale;
  TouchInput& input = world.input();
  GameObject* selected = ui.currentSelected().get();
  elements_ = 0;
  for (UiRect* rect : drawList_) {
    GameObject& o = rect->gameObject();
    auto* image = o.GetComponent<UiImage>();
    auto* button = o.GetComponent<UiButton>();
    auto* field = o.GetComponent<UiInputField>();
    auto* text = o.GetComponent<UiText>();
    if (!image && !button && !field && !text) continue;
    Rect r = rect->CanvasRect();
    // Scaled to nothing: hidden by an animation that pops it up later.
    if (r.w < 0.5f || r.h < 0.5f) continue;
    ++elements_;
    Vec2 tl = fit_.ToPixels({r.x, r.y + r.h}), br = fit_.ToPixels({r.x + r.w, r.y});
    float x0 = std::min(tl.x, br.x), x1 = std::max(tl.x, br.x);
    float y0 = std::min(tl.y, br.y), y1 = std::max(tl.y, br.y);
    // A turned element (the gauge's needle) turns about its pivot; only plain images turn.
    float turn = o.transform().localEulerAngles().z;
    if (image && !button && !field && !text && std::fabs(turn) > 0.01f &&
        std::fabs(turn) < 359.99f) {
      DrawTurnedImage(*image, *rect, turn, x0, y0, x1, y1);
      continue;
    }
    float textScale = o.transform().localScale().y;
    // A menu that just opened fades in and rises into place; its vertices are adjusted after
    // they are drawn, so every kind of element takes part.
    float appear = Appear(*RootOf(o));
    int firstVertex = list_->VtxBuffer.Size;

    float faceBottom = y1;
    float push = 0;
    if (button) {
      bool hovered = hover.valid && r.Contains(hover.point) && ui.ButtonAt(hover.point) == button;
      bool pressed = input.IsPrimaryHeld() && r.Contains(input.primaryPosition());
      const TouchSummary& touch = input.summary();
      bool tapped = (touch.pressed || touch.released) && r.Contains(touch.position);
      push = Press(*button, button->interactable && (pressed || tapped), dt);
      if (image) {
        DrawButton(world, *button, image, hovered, pressed, x0, y0, x1, y1);
        if (image->sprite.empty()) faceBottom = y1 - std::min(kButtonLip * s, (y1 - y0) * 0.1f);
      }
    } else if (image) {
      const auto* view = icons_ ? o.GetComponent<UiModelView>() : nullptr;
      if (GLuint tex = view ? icons_->TextureFor(*view) : 0) {
        // The picture's rows run bottom-up.
        list_->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)), ImVec2(x0, y0),
                        ImVec2(x1, y1), ImVec2(0, 1), ImVec2(1, 0), ToU32(image->color));
      } else {
        DrawImage(world, *image, image->color, x0, y0, x1, y1);
      }
    }

    if (field) {
      DrawField(*field, text, selected == &o, x0, y0, x1, y1);
    } else if (text) {
      DrawText(text->text, text->color, text->fontSize * s * textScale, text->align, Face::Bold, x0,
               y0, x1, faceBottom);
    } else if (button && !button->label.empty()) {
      Color face = image ? image->color : Color{0, 0, 0, 0};
      Color ink = image && Luminance(face) > 0.72f ? Color{0.12f, 0.14f, 0.2f, 1} : Color::White();
      float units = Clamp((y1 - y0) / s * 0.42f, 14, 44);
      DrawText(button->label, ink, units * s, TextAlign::Center, Face::Bold, x0, y0, x1,
               faceBottom);
    }
    if (push > 0) {
      // Pushed in: the whole element shrinks a little towards its centre and sinks onto its lip.
      float k = 1 - kPushShrink * push, cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
      float sink = std::min(kButtonLip * s, (y1 - y0) * 0.1f) * 0.6f * push;
      for (int v = firstVertex; v < list_->VtxBuffer.Size; ++v) {
        ImDrawVert& vert = list_->VtxBuffer[v];
        vert.pos.x = cx + (vert.pos.x - cx) * k;
        vert.pos.y = cy + (vert.pos.y - cy) * k + sink;
      }
    }
    if (appear < 1) {
      float slide = (1 - appear) * (1 - appear) * kAppearSlide * s;
      for (int v = firstVertex; v < list_->VtxBuffer.Size; ++v) {
        ImDrawVert& vert = list_->VtxBuffer[v];
        vert.pos.y += slide;
        unsigned a = (vert.col >> IM_COL32_A_SHIFT) & 0xFF;
        a = static_cast<unsigned>(static_cast<float>(a) * appear);
        vert.col = (vert.col & ~IM_COL32_A_MASK) | (a << IM_COL32_A_SHIFT);
      }
    }
  }
  // Forget menus that closed, so they fade in again when they reopen.
  std::erase_if(appeared_, [&](const Appeared& a) { return a.frame != frame_; });
  std::erase_if(pushed_, [&](const Pushed& p) { return p.frame != frame_; });
  ++frame_;

  ImGui::Render();
  ImDrawData* data = ImGui::GetDrawData();
  drawCalls_ = 0;
  for (int i = 0; i < data->CmdListsCount; ++i) drawCalls_ += data->CmdLists[i]->CmdBuffer.Size;
  gl_->Draw(*data, width, height);
}

float UiRenderer::Press(const UiButton& button, bool down, float dt) {
  for (Pushed& p : pushed_)
    if (p.button == &button) {
      p.frame = frame_;
      p.amount = down ? 1.0f : std::max(0.0f, p.amount - dt / kPushSeconds);
      return p.amount;
    }
  if (!down) return 0;
  pushed_.push_back({&button, 1.0f, frame_});
  return 1;
}

// Returns how far a root has faded in, from 0 to 1, and stamps its entry so that Draw keeps it.
// Halfway through, 0.11 s after opening, it gives 0.5. The stored pointer serves as an identity
// and is only compared here.
float UiRenderer::Appear(const GameObject& root) {
  // Only panels fade: the HUD and the world labels hang from bare elements and stay put.
  const auto* image = root.GetComponent<UiImage>();
  const auto* rect = root.GetComponent<UiRect>();
  if (!image || !rect || rect->layer < 0) return 1;
  for (Appeared& a : appeared_)
    if (a.root == &root) {
      a.frame = frame_;
      return static_cast<float>(Clamp01(static_cast<float>((clock_ - a.since) / kAppearSeconds)));
    }
  // The first frame (a screenshot of a scene built a moment ago) shows menus as they stand.
  appeared_.push_back({&root, frame_ == 0 ? clock_ - kAppearSeconds : clock_, frame_});
  // On the very first frame the start time is set back by the full fade, so the following frames
  // also read 1 instead of starting a fade late.
  return frame_ == 0 ? 1.0f : 0.0f;
}

bool UiRenderer::DrawIcon(std::string_view name, Color color, float x0, float y0, float x1,
                          float y1) {
  if (name.substr(0, kIconPrefix.size()) != kIconPrefix) return false;
  name.remove_prefix(kIconPrefix.size());
  const float w = x1 - x0, h = y1 - y0, cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
  const float r = std::min(w, h) * 0.5f;
  const ImU32 ink = ToU32(color);
  const ImU32 dark = ToU32(Mix(color, Color::Black(), 0.35f));
  const ImU32 light = ToU32(Mix(color, Color::White(), 0.55f));
  if (name == "coin") {
    list_->AddCircleFilled(ImVec2(cx, cy + r * 0.08f), r, dark, 24);
    list_->AddCircleFilled(ImVec2(cx, cy), r * 0.96f, ink, 24);
    list_->AddCircle(ImVec2(cx, cy), r * 0.66f, dark, 20, std::max(1.0f, r * 0.12f));
    list_->AddRectFilled(ImVec2(cx - r * 0.1f, cy - r * 0.36f),
                         ImVec2(cx + r * 0.1f, cy + r * 0.36f), dark, r * 0.05f);
    list_->AddCircleFilled(ImVec2(cx - r * 0.42f, cy - r * 0.42f), r * 0.16f, light, 10);
  } else if (name == "key") {
    // A bow on the left, a shaft to the right and two teeth hanging from it.
    float t = h * 0.16f;
    list_->AddCircle(ImVec2(x0 + r * 0.62f, cy), r * 0.48f, ink, 20, t * 1.2f);
    list_->AddRectFilled(ImVec2(x0 + r * 1.05f, cy - t * 0.5f), ImVec2(x1, cy + t * 0.5f), ink);
    list_->AddRectFilled(ImVec2(x1 - w * 0.16f, cy), ImVec2(x1 - w * 0.04f, cy + h * 0.32f), ink);
    list_->AddRectFilled(ImVec2(x1 - w * 0.36f, cy), ImVec2(x1 - w * 0.26f, cy + h * 0.24f), ink);
  } else if (name == "key-empty") {
    float t = h * 0.16f;
    list_->AddCircle(ImVec2(x0 + r * 0.62f, cy), r * 0.48f, ink, 20, t * 0.6f);
    list_->AddRect(ImVec2(x0 + r * 1.05f, cy - t * 0.5f), ImVec2(x1, cy + t * 0.5f), ink, 0, 0,
                   t * 0.5f);
  } else if (name == "pause") {
    float bw = w * 0.2f, gap = w * 0.14f;
    list_->AddRectFilled(ImVec2(cx - gap - bw, y0 + h * 0.2f), ImVec2(cx - gap, y1 - h * 0.2f), ink,
                         bw * 0.3f);
    list_->AddRectFilled(ImVec2(cx + gap, y0 + h * 0.2f), ImVec2(cx + gap + bw, y1 - h * 0.2f), ink,
                         bw * 0.3f);
  } else if (name == "finger") {
    // A pointing finger from below: the fingertip at the top of the box, the hand under it.
    float fw = w * 0.26f;
    list_->AddRectFilled(ImVec2(cx - fw, y0), ImVec2(cx + fw, y0 + h * 0.7f), ink, fw);
    list_->AddRectFilled(ImVec2(cx - w * 0.46f, y0 + h * 0.45f), ImVec2(cx + w * 0.42f, y1), ink,
                         w * 0.22f);
    list_->AddRect(ImVec2(cx - fw, y0), ImVec2(cx + fw, y0 + h * 0.7f), dark, fw, 0,
                   std::max(1.0f, w * 0.04f));
    list_->AddCircleFilled(ImVec2(cx, y0 + fw * 0.9f), fw * 0.45f, light, 12);
  } else if (name == "video") {
    // A screen with a play mark: the offer plays a video.
    list_->AddRectFilled(ImVec2(x0, y0 + h * 0.1f), ImVec2(x1, y1 - h * 0.1f), ink, r * 0.25f);
    list_->AddTriangleFilled(ImVec2(cx - w * 0.14f, cy - h * 0.24f),
                             ImVec2(cx - w * 0.14f, cy + h * 0.24f), ImVec2(cx + w * 0.2f, cy),
                             ToU32(Color::Black()));
  } else if (name == "ring") {
    list_->AddCircle(ImVec2(cx, cy), r * 0.92f, ink, 32, std::max(1.5f, r * 0.12f));
  } else {
    return false;
  }
  return true;
}

// Draws a plain coloured quad turned about the element's pivot; the sprite, fill and rounding are
// not used.
void UiRenderer::DrawTurnedImage(const UiImage& image, const UiRect& rect, float degrees, float x0,
                                 float y0, float x1, float y1) {
  if (image.color.a <= 0) return;
  // Pivot in pixels; screen y points down, so a turn counter-clockwise on the canvas is negative.
  float px = x0 + rect.pivot.x * (x1 - x0), py = y1 - rect.pivot.y * (y1 - y0);
  // For a turn of 90 degrees, c is 0 and sn is -1, so a point 10 px above the pivot (dy = -10)
  // lands 10 px to its left, which is counter-clockwise on screen.
  float a = -degrees * kDeg2Rad, c = std::cos(a), sn = std::sin(a);
  auto at = [&](float x, float y) {
    float dx = x - px, dy = y - py;
    return ImVec2(px + dx * c - dy * sn, py + dx * sn + dy * c);
  };
  list_->AddQuadFilled(at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1), ToU32(image.color));
}

void UiRenderer::DrawImage(World& world, const UiImage& image, Color color, float x0, float y0,
                           float x1, float y1) {
  float fill = Clamp01(image.fillAmount);
  if (color.a <= 0 || fill <= 0) return;
  float w = x1 - x0, h = y1 - y0;
  // Capped at half the shorter side, beyond which opposite corners would overlap.
  float round = std::min(std::max(image.rounding, 0.0f) * fit_.scale, std::min(w, h) * 0.5f);
  float xf = x0 + fill * w;
  if (DrawIcon(image.sprite, color, x0, y0, x1, y1)) return;
  ImU32 col = ToU32(color);
  if (!image.sprite.empty() && IsImageFile(image.sprite))
    if (const GpuTexture* tex = textures_.Get(image.sprite, world.log())) {
      // The texture is cut at the same share as the box, so a partly filled picture is uncovered
      // from the left instead of squeezed.
      list_->AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex->id)),
                             ImVec2(x0, y0), ImVec2(xf, y1), ImVec2(0, 0), ImVec2(fill, 1), col,
                             round);
      return;
    }
  // With a radius of 10, a bar needs 20 px to hold both rounded ends. A 200 px gauge at 5% is 10
  // px wide, so it takes the clipped branch, which keeps the left end's curve in line with the
  // full shape.
  if (fill >= 1 || xf - x0 >= 2 * round) {
    list_->AddRectFilled(ImVec2(x0, y0), ImVec2(xf, y1), col, round);
  } else {
    // A sliver of a gauge: the rounded shape cut off on the right.
    list_->PushClipRect(ImVec2(x0, y0), ImVec2(xf, y1), true);
    list_->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), col, round);
    list_->PopClipRect();
  }
}

// `image` must not be null; Draw calls this only for buttons that have one.
void UiRenderer::DrawButton(World& world, const UiButton& button, const UiImage* image,
                            bool hovered, bool pressed, float x0, float y0, float x1, float y1) {
  Color c = image->color;
  // The disabled look comes before pressed, and pressed before hovered. The grey is squeezed into
  // 0.15 to 0.95 for colours in range, so black buttons still lighten visibly and white ones dull
  // a little.
  if (!button.interactable) {
    float grey = Luminance(c) * 0.8f + 0.15f;
    c = Mix(c, {grey, grey, grey, c.a}, 0.75f);
    c.a *= 0.75f;
  } else if (pressed) {
    c = Mix(c, Color::Black(), 0.12f);
  } else if (hovered) {
    c = Mix(c, Color::White(), 0.14f);
  }
  if (!image->sprite.empty()) {
    DrawImage(world, *image, c, x0, y0, x1, y1);
    return;
  }
  if (c.a <= 0) return;
  const float s = fit_.scale;
  float h = y1 - y0;
  float lip = std::min(kButtonLip * s, h * 0.1f);
  float round = std::min(std::max(image->rounding, 0.0f) * s, std::min(x1 - x0, h) * 0.5f);
  // Three layers from back to front: a soft shadow, the darker edge, then the face. Edge and face
  // have the same height but are offset by `lip`, so the edge shows below the face.
  list_->AddRectFilled(ImVec2(x0, y0 + lip + 2 * s), ImVec2(x1, y1 + 2 * s),
                       ToU32({0, 0, 0, 0.16f * c.a}), round);
  list_->AddRectFilled(ImVec2(x0, y0 + lip), ImVec2(x1, y1), ToU32(Mix(c, Color::Black(), 0.3f)),
                       round);
  list_->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1 - lip), ToU32(c), round);
  // A soft sheen on the upper half keeps flat faces from looking dull.
  float sheenInset = std::max(round * 0.6f, 2 * s);
  if (h > 4 * lip)
    list_->AddRectFilled(ImVec2(x0 + sheenInset, y0 + 2 * s),
                         ImVec2(x1 - sheenInset, y0 + (h - lip) * 0.42f),
                         ToU32({1, 1, 1, 0.13f * c.a}), std::max(round - 2 * s, 0.0f));
}

void UiRenderer::DrawField(const UiInputField& field, const UiText* style, bool selected, float x0,
                           float y0, float x1, float y1) {
  const float s = fit_.scale;
  float h = y1 - y0;
  // If the object has an image, Draw has already painted it as the background, so the default box
  // is left out.
  bool hasImage = field.gameObject().GetComponent<UiImage>() != nullptr;
  float round = std::min(10 * s, h * 0.5f);
  if (!hasImage) {
    list_->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), ToU32({1, 1, 1, 0.96f}), round);
    list_->AddRect(ImVec2(x0, y0), ImVec2(x1, y1), ToU32({0.70f, 0.74f, 0.80f, 1}), round, 0,
                   std::max(1.0f, 1.5f * s));
  }
  if (selected)
    list_->AddRect(ImVec2(x0, y0), ImVec2(x1, y1), ToU32({0.16f, 0.55f, 1.0f, 1}), round, 0,
                   std::max(1.5f, 3 * s));
  Color ink = style ? style->color : Color{0.13f, 0.15f, 0.2f, 1};
  float px = style ? style->fontSize * s : std::max(h * 0.5f, 8.0f);
  TextAlign align = style ? style->align : TextAlign::Left;
  float pad = std::min(14 * s, h * 0.4f);
  // Keeps a word wider than the field, or lines taller than it, from spilling over its neighbours.
  // It must be popped before returning.
  list_->PushClipRect(ImVec2(x0, y0), ImVec2(x1, y1), true);
  // The caret shows for the first 0.6 s of each second of UI time.
  bool caretOn = selected && std::fmod(clock_, 1.0) < 0.6;
  if (field.text.empty()) {
    DrawText(field.placeholder, {ink.r, ink.g, ink.b, ink.a * 0.45f}, px, align, Face::Regular,
             x0 + pad, y0, x1 - pad, y1);
    // Drawn as empty text, so the caret stands where typing will begin and not after the
    // placeholder.
    if (caretOn) DrawText("", ink, px, align, Face::Regular, x0 + pad, y0, x1 - pad, y1, true);
  } else {
    DrawText(field.text, ink, px, align, Face::Regular, x0 + pad, y0, x1 - pad, y1, caretOn);
  }
  list_->PopClipRect();
}

void UiRenderer::DrawText(const std::string& text, Color color, float px, TextAlign align,
                          Face face, float x0, float y0, float x1, float y1, bool caret) {
  if ((text.empty() && !caret) || color.a <= 0 || px < 1) return;
  ImFont* font = Pick(face, px);
  // A word wider than its box (a long name on a small tile) is set smaller until it fits, down
  // to two thirds of its size, rather than spilling over the box's edges.
  if (float widest = WidestWord(font, px, text); widest > x1 - x0 && x1 > x0) {
    px *= std::max((x1 - x0) / widest, 2.0f / 3.0f);
    font = Pick(face, px);
  }
  lines_.clear();
  const char* p = text.data();
  const char* end = p + text.size();
  while (true) {
    const char* nl = std::find(p, end, '\n');
    const char* start = p;
    do {
      const char* stop = WrapAt(font, px, start, nl, x1 - x0);
      lines_.push_back({start, stop});
      start = stop;
      while (start < nl && *start == ' ') ++start;
    } while (start < nl);
    if (nl == end) break;
    p = nl + 1;
  }

  const float lineHeight = px * 1.08f;
  float y = (y0 + y1) * 0.5f - lineHeight * lines_.size() * 0.5f + (lineHeight - px) * 0.5f;
  const bool light = Luminance(color) > 0.45f;
  const float o = std::max(1.0f, px * 0.04f);
  const ImU32 ink = ToU32(color);
  const ImU32 edge = ToU32({0.05f, 0.07f, 0.12f, 0.35f * color.a});
  const ImU32 shadow = ToU32({0.05f, 0.07f, 0.12f, 0.38f * color.a});
  float lastX = x0, lastY = y;
  for (auto [b, e] : lines_) {
    float w = font->CalcTextSizeA(px, FLT_MAX, 0, b, e).x;
    float x = align == TextAlign::Left    ? x0
              : align == TextAlign::Right ? x1 - w
                                          : (x0 + x1 - w) * 0.5f;
    x = std::round(x);
    float yy = std::round(y);
    if (light && b != e) {
      // A drop shadow and a thin dark rim keep light text readable over sky and track.
      list_->AddText(font, px, ImVec2(x, yy + px * 0.07f), shadow, b, e);
      for (auto [dx, dy] : {std::pair{-o, 0.0f}, {o, 0.0f}, {0.0f, -o}, {0.0f, o}})
        list_->AddText(font, px, ImVec2(x + dx, yy + dy), edge, b, e);
    }
    list_->AddText(font, px, ImVec2(x, yy), ink, b, e);
    lastX = x + w;
    lastY = yy;
    y += lineHeight;
  }
  if (caret) {
    float cw = std::max(1.5f, px * 0.07f);
    list_->AddRectFilled(ImVec2(lastX + cw * 0.5f, lastY + px * 0.1f),
                         ImVec2(lastX + cw * 1.5f, lastY + px * 0.92f), ink);
  }
}

}  // namespace stilts::render
