#include "Tavrix_f/Frame.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "Tavrix_f/Ball.h"
#include "Tavrix_f/Camera.h"
#include "Tavrix_f/Errors.h"
#include "Tavrix_f/Form1.h"
#include "Tavrix_f/Scene.h"
#include "Tavrix_f/Session.h"
#include "Tavrix_f/Textures.h"
#include "Tavrix_f/Views.h"

namespace Tavrix_f {

Platform::TGLContext RenderContext = nullptr;

namespace {

// Light 0: a point light one unit behind the viewer, shining everywhere, not
// fading. Given while the modelview is the identity, so it follows the camera.
const GLfloat kLightAmbient[] = {0.7f, 0.7f, 0.7f, 1.0f};
const GLfloat kLightDiffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat kLightSpecular[] = {0.7f, 0.7f, 0.7f, 1.0f};
const GLfloat kLightPosition[] = {0.0f, 0.0f, 1.0f, 1.0f};
const GLfloat kLightSpotDirection[] = {0.0f, 0.0f, -1.0f};
const GLfloat kLightLinearAttenuation[] = {0.0f};
const GLfloat kLightSpotExponent[] = {1.0f};
const GLfloat kLightSpotCutoff[] = {180.0f};

Platform::TDeviceContext WindowDC() { return Form1 ? Form1->DC() : nullptr; }

void PaintScene() {
  MakeContextCurrent();
  DrawFrame();
  ReleaseContext();
}

}  // namespace

void MakeContextCurrent() { Platform::MakeCurrent(WindowDC(), RenderContext); }

void ReleaseContext() { Platform::MakeCurrent(nullptr, nullptr); }

void SetupPixelFormat(Platform::TDeviceContext dc) {
  const Platform::TPixelFormatRequest request;  // RGBA 24, depth 32, double
  const int format = Platform::ChoosePixelFormat(dc, request);
  // The text, file and line are the program's own, fixed wherever the line
  // moves; the platform has said on stderr what the display lacks.
  if (format == 0) ThrowAssertion("Chyba poi nastavení PFD.", "Tavrix_f", 577);
  Platform::SetPixelFormat(dc, format, request);
}

void InitGL() {
  SetupPixelFormat(WindowDC());
  RenderContext = Platform::CreateContext(WindowDC());
  MakeContextCurrent();
  glClearColor(0, 0, 0, 0);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_DEPTH_TEST);
  LoadTextures();
  SetupLighting();
  ReleaseContext();
}

void SetupLighting() {
  glEnable(GL_DEPTH_TEST);
  glLightfv(GL_LIGHT0, GL_AMBIENT, kLightAmbient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightDiffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, kLightSpecular);
  glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);
  glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, kLightSpotDirection);
  glLightfv(GL_LIGHT0, GL_LINEAR_ATTENUATION, kLightLinearAttenuation);
  glLightfv(GL_LIGHT0, GL_SPOT_EXPONENT, kLightSpotExponent);
  glLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, kLightSpotCutoff);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
}

void SetProjection() {
  const int width = Form1 ? Form1->ClientWidth() : 0;
  const int height = Form1 ? Form1->ClientHeight() : 0;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // No guard for a height of 0: the aspect becomes infinite or NaN, nothing
  // traps, and the next resize sets a valid projection again.
  const double aspect = double(width) / double(height);
  gluPerspective(double(FieldOfView), aspect, double(NearPlane), double(FarPlane));
  glViewport(0, 0, width, height);
}

void ApplyCamera() {
  MoveCamera();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotatef(-CamRot.x, 1, 0, 0);
  glRotatef(-CamRot.y, 0, 1, 0);
  glRotatef(-CamRot.z, 0, 0, 1);
  glTranslatef(-CamPos.x, -CamPos.y, -CamPos.z);
}

void DrawWalls() {
  for (int i = 1; i <= WallCount; ++i) {
    // Triangle i is drawn right after its own two tests, so the hits and
    // pushes of lower indices are in effect when it is tested.
    CollideBall(i);
    CollideCamera(i);
    glPushMatrix();
    glEnable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, TextureNames[i]);
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_TRIANGLES);
    glTexCoord2f(WallTexA[i].u, WallTexA[i].v);
    // The stored normal points away from the room; the lit face is its back.
    glNormal3f(-WallNormal[i].x, -WallNormal[i].y, -WallNormal[i].z);
    glVertex3f(WallA[i].x, WallA[i].y, WallA[i].z);
    glTexCoord2f(WallTexB[i].u, WallTexB[i].v);
    glVertex3f(WallB[i].x, WallB[i].y, WallB[i].z);
    glTexCoord2f(WallTexC[i].u, WallTexC[i].v);
    glVertex3f(WallC[i].x, WallC[i].y, WallC[i].z);
    glEnd();
    glPopMatrix();
  }
  MoveBall();
  DrawSphere();
}

void ComposeFrame() {
  ApplyCamera();
  DrawWalls();
}

void DrawScene() { RunFrame(PaintScene); }

void DrawFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ComposeFrame();
  DrawViews();
  glFlush();
  Platform::SwapBuffers(WindowDC());
}

bool SetSwapInterval(int interval) {
  MakeContextCurrent();
  const bool set = Platform::SetSwapInterval(interval);
  ReleaseContext();
  return set;
}

}  // namespace Tavrix_f
