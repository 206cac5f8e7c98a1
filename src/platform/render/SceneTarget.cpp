/*
 * Manages a multisampled framebuffer with one colour and one depth renderbuffer. Prepare keeps the
 * existing one while size and sample count match, and otherwise releases and rebuilds it. An
 * incomplete result goes through Refuse, after which Prepare returns false for the rest of the
 * object's life.
 */
#include "platform/render/SceneTarget.h"

#include "platform/render/GlApi.h"

#include <algorithm>
#include <string>

#include "platform/core/Debug.h"

namespace tumble {

SceneTarget::~SceneTarget() { Release(); }

void SceneTarget::Release() {
  if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
  if (colorBuffer_ != 0) glDeleteRenderbuffers(1, &colorBuffer_);
  if (depthBuffer_ != 0) glDeleteRenderbuffers(1, &depthBuffer_);
  // Zero means nothing is held, so a repeated Release deletes nothing.
  framebuffer_ = colorBuffer_ = depthBuffer_ = 0;
  width_ = height_ = 0;
}

bool SceneTarget::Prepare(int width, int height, int samples) {
  // An empty size fails without setting refused_, so a later call with a real size can still
  // succeed.
  if (refused_ || width <= 0 || height <= 0) return false;
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  // Clamped before the comparison below: asking for 8 where the driver allows 4 stores 4, and the
  // next request for 8 still matches instead of rebuilding.
  samples = std::clamp(samples, 1, std::max(1, static_cast<int>(most)));
  if (framebuffer_ != 0 && width == width_ && height == height_ && samples == samples_) return true;
  Release();
  width_ = width;
  height_ = height;
  samples_ = samples;

  // A multisampled picture resolves only into a framebuffer of the same format (GL ES and
  // WebGL insist), so its alpha follows the window's.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
#ifdef GL_BACK_LEFT
  const GLenum windowColor = GL_BACK_LEFT;  // desktop GL names the left buffer of stereo pairs
#else
  const GLenum windowColor = GL_BACK;
#endif
  GLint windowAlpha = 0;
  // Asks about the framebuffer bound at this moment, so it has to come before the new one is
  // bound.
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, windowColor, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE,
                                        &windowAlpha);
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glGenRenderbuffers(1, &colorBuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, windowAlpha > 0 ? GL_RGBA8 : GL_RGB8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
  glGenRenderbuffers(1, &depthBuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
  // Depth takes the same sample count as colour; attachments that differ would make the
  // framebuffer incomplete.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // Leaves the window's framebuffer bound on success and on failure alike.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status == GL_FRAMEBUFFER_COMPLETE) return true;
  Refuse("its framebuffer is incomplete (status " + std::to_string(status) + ")");
  return false;
}

void SceneTarget::Refuse(const std::string& why) {
  Release();
  refused_ = true;
  Debug::LogWarning("GlRenderer: no multisampling, as the driver refuses it: " + why);
}

}  // namespace tumble
