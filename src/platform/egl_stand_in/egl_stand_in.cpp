// An EGL that makes window surfaces nothing ever draws into, and no context.
//
// SDL 2 loads OpenGL for every Wayland window and gives each an EGL window
// surface, whether anything will draw through OpenGL or not. The program
// draws its Wayland windows itself (platform/sdl/wayland_canvas: shared
// memory, no OpenGL), so the real EGL would only cost Mesa, its software
// rasteriser and LLVM, some 70 MiB, for a surface that stays unused. The
// window hands SDL this library as the EGL to load instead (SDL_GL_LoadLibrary
// with its path, before the window is made): SDL finds every function it
// looks for, a display, one 8-bit RGB configuration and a surface, and
// nothing more. Every attempt to draw through it fails cleanly: no context
// can be made, so an OpenGL renderer asked for on such a window is refused
// and SDL's own choice moves on.
#include <EGL/egl.h>

namespace {

// Handles that only need to be distinct and not null. SDL calls it from the
// thread that makes windows only, so one error and one API for all.
char display_token;
char config_token;
char surface_token;

EGLint last_error = EGL_SUCCESS;
EGLenum bound_api = EGL_OPENGL_ES_API;

EGLBoolean failed(EGLint error) {
  last_error = error;
  return EGL_FALSE;
}

bool ours(EGLDisplay display) { return display == static_cast<EGLDisplay>(&display_token); }

}  // namespace

extern "C" {

EGLDisplay eglGetDisplay(EGLNativeDisplayType) {
  return static_cast<EGLDisplay>(&display_token);
}

EGLBoolean eglInitialize(EGLDisplay display, EGLint* major, EGLint* minor) {
  if (!ours(display)) return failed(EGL_BAD_DISPLAY);
  if (major != nullptr) *major = 1;
  if (minor != nullptr) *minor = 4;
  return EGL_TRUE;
}

EGLBoolean eglTerminate(EGLDisplay display) {
  return ours(display) ? EGL_TRUE : failed(EGL_BAD_DISPLAY);
}

// No extension, no function beyond the core ones.
__eglMustCastToProperFunctionPointerType eglGetProcAddress(const char*) {
  return nullptr;
}

const char* eglQueryString(EGLDisplay display, EGLint name) {
  if (!ours(display)) {
    failed(EGL_BAD_DISPLAY);
    return nullptr;
  }
  switch (name) {
    case EGL_VERSION:
      return "1.4 (surfaces only, nothing drawn)";
    case EGL_VENDOR:
      return "Ornavel";
    case EGL_EXTENSIONS:
    case EGL_CLIENT_APIS:
      return "";
    default:
      failed(EGL_BAD_PARAMETER);
      return nullptr;
  }
}

// One configuration, 8 bits of red, green and blue, whatever is asked.
EGLBoolean eglChooseConfig(EGLDisplay display, const EGLint*, EGLConfig* configs,
                                                                  EGLint size, EGLint* count) {
  if (!ours(display)) return failed(EGL_BAD_DISPLAY);
  if (count == nullptr) return failed(EGL_BAD_PARAMETER);
  *count = 0;
  if (configs == nullptr || size > 0) {
    if (configs != nullptr) configs[0] = static_cast<EGLConfig>(&config_token);
    *count = 1;
  }
  return EGL_TRUE;
}

EGLBoolean eglGetConfigAttrib(EGLDisplay display, EGLConfig config,
                                                                     EGLint attribute, EGLint* value) {
  if (!ours(display)) return failed(EGL_BAD_DISPLAY);
  if (config != static_cast<EGLConfig>(&config_token)) return failed(EGL_BAD_CONFIG);
  if (value == nullptr) return failed(EGL_BAD_PARAMETER);
  switch (attribute) {
    case EGL_RED_SIZE:
    case EGL_GREEN_SIZE:
    case EGL_BLUE_SIZE:
      *value = 8;
      break;
    case EGL_BUFFER_SIZE:
      *value = 24;
      break;
    case EGL_SURFACE_TYPE:
      *value = EGL_WINDOW_BIT;
      break;
    default:
      *value = 0;
  }
  return EGL_TRUE;
}

EGLSurface eglCreateWindowSurface(EGLDisplay display, EGLConfig config,
                                                                         EGLNativeWindowType, const EGLint*) {
  if (!ours(display)) {
    failed(EGL_BAD_DISPLAY);
    return EGL_NO_SURFACE;
  }
  if (config != static_cast<EGLConfig>(&config_token)) {
    failed(EGL_BAD_CONFIG);
    return EGL_NO_SURFACE;
  }
  return static_cast<EGLSurface>(&surface_token);
}

EGLSurface eglCreatePbufferSurface(EGLDisplay, EGLConfig, const EGLint*) {
  failed(EGL_BAD_MATCH);
  return EGL_NO_SURFACE;
}

EGLBoolean eglDestroySurface(EGLDisplay display, EGLSurface surface) {
  if (!ours(display)) return failed(EGL_BAD_DISPLAY);
  return surface == static_cast<EGLSurface>(&surface_token) ? EGL_TRUE : failed(EGL_BAD_SURFACE);
}

// Nothing can draw: no context is ever made.
EGLContext eglCreateContext(EGLDisplay, EGLConfig, EGLContext, const EGLint*) {
  failed(EGL_BAD_MATCH);
  return EGL_NO_CONTEXT;
}

EGLBoolean eglDestroyContext(EGLDisplay, EGLContext) {
  return failed(EGL_BAD_CONTEXT);
}

// Only "no context current", which is already so.
EGLBoolean eglMakeCurrent(EGLDisplay, EGLSurface, EGLSurface, EGLContext context) {
  return context == EGL_NO_CONTEXT ? EGL_TRUE : failed(EGL_BAD_CONTEXT);
}

EGLBoolean eglSwapBuffers(EGLDisplay, EGLSurface) {
  return failed(EGL_BAD_SURFACE);
}

EGLBoolean eglSwapInterval(EGLDisplay, EGLint) { return EGL_TRUE; }
EGLBoolean eglWaitNative(EGLint) { return EGL_TRUE; }
EGLBoolean eglWaitGL() { return EGL_TRUE; }

EGLBoolean eglBindAPI(EGLenum api) {
  if (api != EGL_OPENGL_API && api != EGL_OPENGL_ES_API) return failed(EGL_BAD_PARAMETER);
  bound_api = api;
  return EGL_TRUE;
}

EGLenum eglQueryAPI() { return bound_api; }

EGLint eglGetError() {
  const EGLint error = last_error;
  last_error = EGL_SUCCESS;
  return error;
}

}  // extern "C"
