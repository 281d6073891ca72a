// GL 1.1's fixed-function pipeline, as far as the program and GLU's
// quadrics use it, drawn with WebGL 2: immediate mode (glBegin to glEnd with
// the current normal, colour and texture coordinates taken at each vertex,
// every primitive type), the modelview and projection stacks, light 0 with
// GL's default material and light model (positional or directional, spot
// and attenuation), 2D textures in the modulate, replace and decal
// environments, and the plain state calls passed on to WebGL.
//
// The lighting is GL's per-vertex equation (colours clamped at the vertex,
// then interpolated); what WebGL refuses of GL 1.1 is mapped to what GL 1.1
// means by it: internal formats 3 and 4, GL_CLAMP (as clamp to the edge:
// the texture border that GL_CLAMP reaches is not part of WebGL), and a
// texture without an image, which GL draws untextured.
//
// WebGL's own entry points are reached by their emscripten_ names, since
// this unit defines the GL names itself. Each call expects the page's one
// WebGL 2 context to be current, as GL expects a context.
#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

extern "C" {
// These prototypes are written out by hand with C linkage, so a parameter type that differs from
// the library's own definition gets no help from C++ name mangling. Keep each one exactly as
// WebGL's C binding has it.
void emscripten_glEnable(GLenum cap);
void emscripten_glDisable(GLenum cap);
void emscripten_glClear(GLbitfield mask);
void emscripten_glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void emscripten_glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void emscripten_glFlush();
void emscripten_glGetIntegerv(GLenum pname, GLint* params);
void emscripten_glGenTextures(GLsizei n, GLuint* textures);
void emscripten_glBindTexture(GLenum target, GLuint texture);
void emscripten_glTexParameteri(GLenum target, GLenum pname, GLint param);
void emscripten_glTexParameterf(GLenum target, GLenum pname, GLfloat param);
void emscripten_glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                             GLsizei height, GLint border, GLenum format, GLenum type,
                             const void* pixels);
void emscripten_glPixelStorei(GLenum pname, GLint param);
GLuint emscripten_glCreateShader(GLenum type);
void emscripten_glShaderSource(GLuint shader, GLsizei count, const char* const* text,
                               const GLint* length);
void emscripten_glCompileShader(GLuint shader);
void emscripten_glGetShaderiv(GLuint shader, GLenum pname, GLint* params);
void emscripten_glGetShaderInfoLog(GLuint shader, GLsizei size, GLsizei* length, char* log);
GLuint emscripten_glCreateProgram();
void emscripten_glAttachShader(GLuint program, GLuint shader);
void emscripten_glBindAttribLocation(GLuint program, GLuint index, const char* name);
void emscripten_glLinkProgram(GLuint program);
void emscripten_glGetProgramiv(GLuint program, GLenum pname, GLint* params);
void emscripten_glUseProgram(GLuint program);
GLint emscripten_glGetUniformLocation(GLuint program, const char* name);
void emscripten_glUniform1i(GLint location, GLint value);
void emscripten_glUniform1f(GLint location, GLfloat value);
void emscripten_glUniform3fv(GLint location, GLsizei count, const GLfloat* value);
void emscripten_glUniform4fv(GLint location, GLsizei count, const GLfloat* value);
void emscripten_glUniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose,
                                   const GLfloat* value);
void emscripten_glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                                   const GLfloat* value);
void emscripten_glGenBuffers(GLsizei n, GLuint* buffers);
void emscripten_glBindBuffer(GLenum target, GLuint buffer);
void emscripten_glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
void emscripten_glGenVertexArrays(GLsizei n, GLuint* arrays);
void emscripten_glBindVertexArray(GLuint array);
void emscripten_glEnableVertexAttribArray(GLuint index);
void emscripten_glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                      GLsizei stride, const void* pointer);
void emscripten_glDrawArrays(GLenum mode, GLint first, GLsizei count);
void emscripten_glLineWidth(GLfloat width);
}

namespace {

// WebGL 2's names for what GL 1.1's header does not define.
constexpr GLenum kArrayBuffer = 0x8892, kStreamDraw = 0x88E0;
constexpr GLenum kVertexShader = 0x8B31, kFragmentShader = 0x8B30;
constexpr GLenum kCompileStatus = 0x8B81, kLinkStatus = 0x8B82;
constexpr GLenum kClampToEdge = 0x812F, kRgb8 = 0x8051, kRgba8 = 0x8058;

using TMatrix = std::array<float, 16>;  // column-major, as GL's
constexpr TMatrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Gives a x b, the matrix that applies b first and then a. The element at a row and column sits at
// index column * 4 + row. With a a move by 5 along x and b a scale by 2, the point x = 1 becomes 2
// and then 7.
TMatrix Multiply(const TMatrix& a, const TMatrix& b) {
  TMatrix r{};
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
      r[column * 4 + row] = sum;
    }
  return r;
}

// Takes v as a column vector. Its fourth component decides whether the translation in m[12] to
// m[14] counts: 1 moves a point, 0 leaves a direction unmoved. glLightfv depends on both cases.
std::array<float, 4> Transform(const TMatrix& m, const float v[4]) {
  std::array<float, 4> r{};
  for (int row = 0; row < 4; ++row)
    r[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
  return r;
}

// One vertex as the shaders take it: position, normal, colour, texture
// coordinates.
struct TVertex {
  // Draw uploads these structs as raw bytes: 12 floats, 48 bytes a vertex, at offsets 0, 12, 24
  // and 40. A change of a field's type or length needs the same change in the attribute pointers
  // set by Prepare and in the shader's inputs.
  float position[3];
  float normal[3];
  float colour[4];
  float texCoord[2];
};

// Light 0 as glLightfv leaves it and Draw uploads it. The start position has w = 0, which the
// shader reads as a direction towards the light, here straight along the viewer's z axis.
struct TLight {
  std::array<float, 4> ambient{0, 0, 0, 1}, diffuse{1, 1, 1, 1}, specular{1, 1, 1, 1};
  std::array<float, 4> position{0, 0, 1, 0};  // in eye coordinates
  std::array<float, 3> spotDirection{0, 0, -1};
  // A cutoff of 180 degrees means no cone at all, so the exponent has no effect until a smaller
  // cutoff is set.
  float spotExponent = 0, spotCutoff = 180;
  // Constant, linear and quadratic terms, in that order. The start values give 1 / (1 + 0 + 0) =
  // 1, no loss with distance; directional lights skip them.
  float attenuation[3] = {1, 0, 0};
};

// The layer's state, GL's start values.
struct TState {
  // Set once by Prepare and not reset here, so the program, buffer and vertex array belong to the
  // context that was current at the first drawing.
  bool ready = false;
  GLuint program = 0, buffer = 0, vertexArray = 0;
  struct {
    GLint modelView, projection, normalMatrix, lighting, texturing, textureMode, texture;
    GLint lightAmbient, lightDiffuse, lightSpecular, lightPosition, spotDirection;
    GLint spotExponent, spotCosCutoff, attenuation;
  } uniforms{};
  GLenum matrixMode = GL_MODELVIEW;
  // Neither stack may become empty, since back() is called on them unchecked. Each starts with one
  // identity matrix, and glPopMatrix keeps the last entry.
  std::vector<TMatrix> modelView{kIdentity}, projection{kIdentity};
  bool lighting = false, light0 = false, texture2D = false;
  TLight light;
  GLenum textureMode = GL_MODULATE;
  GLuint boundTexture = 0;
  // Names of textures whose level 0 has a size above zero, kept by glTexImage2D. Draw looks up the
  // bound name here before it lets the shader sample.
  std::set<GLuint> texturesWithImages;
  // The normal, colour and texture coordinates that the next vertex will copy. They outlive glEnd,
  // so a colour set once holds for later primitives too. The position here is a placeholder that
  // glVertex3f overwrites in its copy.
  TVertex current{{0, 0, 0}, {0, 0, 1}, {1, 1, 1, 1}, {0, 0}};
  GLenum primitive = 0;
  // True between glBegin and glEnd. A vertex given outside such a pair is dropped, and a stray
  // glEnd draws nothing.
  bool inside = false;
  // The vertices as the caller gave them, and the same after Decompose. Both live here rather than
  // in Draw so that their memory is reused from one primitive to the next.
  std::vector<TVertex> vertices, drawn;
} state;

// GLSL wants the #version line first, so nothing may stand between the opening parenthesis and it.
// Lighting works in eye coordinates and ignores the vertex's colour: under the default white light
// a surface facing it gets 0.2 * 0.2 + 0.8 = 0.84. The normal is used at the length the matrix
// gives it, so a uniform scale by 2 halves the diffuse part. A spotCosCutoff of -1 or less
// switches the cone off.
const char* const kVertexShaderText = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 colour;
layout(location = 3) in vec2 texCoord;
uniform mat4 modelView, projection;
uniform mat3 normalMatrix;
uniform bool lighting;
uniform vec4 lightAmbient, lightDiffuse, lightSpecular, lightPosition;
uniform vec3 spotDirection, attenuation;
uniform float spotExponent, spotCosCutoff;
out vec4 vertexColour;
out vec2 vertexTexCoord;
// GL's default material and light model: no colour material, a local
// viewer off, one-sided.
const vec4 materialAmbient = vec4(0.2, 0.2, 0.2, 1.0);
const vec4 materialDiffuse = vec4(0.8, 0.8, 0.8, 1.0);
const vec4 materialSpecular = vec4(0.0, 0.0, 0.0, 1.0);
const float materialShininess = 0.0;
const vec4 sceneAmbient = vec4(0.2, 0.2, 0.2, 1.0);
void main() {
  vec4 eye = modelView * vec4(position, 1.0);
  gl_Position = projection * eye;
  vertexTexCoord = texCoord;
  if (!lighting) {
    vertexColour = colour;
    return;
  }
  vec3 n = normalMatrix * normal;
  vec3 toLight;
  float factor = 1.0;
  if (lightPosition.w != 0.0) {
    vec3 offset = lightPosition.xyz / lightPosition.w - eye.xyz / eye.w;
    float d = length(offset);
    toLight = offset / d;
    factor = 1.0 / (attenuation.x + attenuation.y * d + attenuation.z * d * d);
  } else {
    toLight = normalize(lightPosition.xyz);
  }
  if (spotCosCutoff > -1.0) {
    float along = dot(-toLight, normalize(spotDirection));
    factor *= along >= spotCosCutoff ? pow(max(along, 0.0), spotExponent) : 0.0;
  }
  float diffuse = max(dot(n, toLight), 0.0);
  vec3 halfway = normalize(toLight + vec3(0.0, 0.0, 1.0));
  float specular = diffuse > 0.0 ? pow(max(dot(n, halfway), 0.0), materialShininess) : 0.0;
  vec3 lit = (sceneAmbient * materialAmbient).rgb +
             factor * ((lightAmbient * materialAmbient).rgb +
                       diffuse * (lightDiffuse * materialDiffuse).rgb +
                       specular * (lightSpecular * materialSpecular).rgb);
  vertexColour = clamp(vec4(lit, materialDiffuse.a), 0.0, 1.0);
}
)";

// The numbers of textureMode must stay in step with those Draw sends. In decal mode the texture's
// alpha weighs the mix: at 0.25 the result is three quarters vertex colour and one quarter
// texture, with the vertex's alpha kept. The precision line is required, as GLSL ES has no default
// float precision in fragment shaders.
const char* const kFragmentShaderText = R"(#version 300 es
precision highp float;
in vec4 vertexColour;
in vec2 vertexTexCoord;
uniform bool texturing;
uniform int textureMode;  // 0 modulate, 1 replace, 2 decal
uniform sampler2D image;
out vec4 fragment;
void main() {
  if (!texturing) {
    fragment = vertexColour;
    return;
  }
  vec4 t = texture(image, vertexTexCoord);
  if (textureMode == 1)
    fragment = t;
  else if (textureMode == 2)
    fragment = vec4(mix(vertexColour.rgb, t.rgb, t.a), vertexColour.a);
  else
    fragment = vertexColour * t;
}
)";

// Returns the shader's name even when compiling failed. The failure is printed here with WebGL's
// log, and Prepare then reports the failed link as well.
GLuint CompileShader(GLenum type, const char* text) {
  const GLuint shader = emscripten_glCreateShader(type);
  emscripten_glShaderSource(shader, 1, &text, nullptr);
  emscripten_glCompileShader(shader);
  // Starts at 0, so a query that writes nothing counts as a failure.
  GLint compiled = 0;
  emscripten_glGetShaderiv(shader, kCompileStatus, &compiled);
  if (!compiled) {
    char log[1024] = "";
    emscripten_glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "quelvarn: WebGL refused the fixed-function shader: %s\n", log);
  }
  return shader;
}

// The program, buffer and vertex layout, made in the context at its first
// use.
void Prepare() {
  if (state.ready) return;
  // Set before the work rather than after it, so a shader that fails is reported once and not
  // again for every primitive.
  state.ready = true;
  GLuint program = emscripten_glCreateProgram();
  emscripten_glAttachShader(program, CompileShader(kVertexShader, kVertexShaderText));
  emscripten_glAttachShader(program, CompileShader(kFragmentShader, kFragmentShaderText));
  emscripten_glLinkProgram(program);
  GLint linked = 0;
  emscripten_glGetProgramiv(program, kLinkStatus, &linked);
  if (!linked) std::fprintf(stderr, "quelvarn: WebGL did not link the fixed-function shaders\n");
  state.program = program;
  auto& u = state.uniforms;
  // A name the linked program does not use gives -1, and WebGL silently ignores a uniform set at
  // -1, so no location needs a check later.
  auto location = [program](const char* name) {
    return emscripten_glGetUniformLocation(program, name);
  };
  u.modelView = location("modelView");
  u.projection = location("projection");
  u.normalMatrix = location("normalMatrix");
  u.lighting = location("lighting");
  u.texturing = location("texturing");
  u.textureMode = location("textureMode");
  // The sampler is called image in the shader because texture is GLSL's own sampling function
  // there.
  u.texture = location("image");
  u.lightAmbient = location("lightAmbient");
  u.lightDiffuse = location("lightDiffuse");
  u.lightSpecular = location("lightSpecular");
  u.lightPosition = location("lightPosition");
  u.spotDirection = location("spotDirection");
  u.spotExponent = location("spotExponent");
  u.spotCosCutoff = location("spotCosCutoff");
  u.attenuation = location("attenuation");

  emscripten_glGenVertexArrays(1, &state.vertexArray);
  // Must be bound before the attribute calls below, which are recorded in the bound vertex array.
  emscripten_glBindVertexArray(state.vertexArray);
  emscripten_glGenBuffers(1, &state.buffer);
  // Each attribute pointer remembers the buffer bound at the time it is set, so this binding has
  // to come before them too. The attribute numbers 0 to 3 are the layout locations in the vertex
  // shader.
  emscripten_glBindBuffer(kArrayBuffer, state.buffer);
  const GLsizei stride = sizeof(TVertex);
  emscripten_glEnableVertexAttribArray(0);
  emscripten_glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(offsetof(TVertex, position)));
  emscripten_glEnableVertexAttribArray(1);
  emscripten_glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(offsetof(TVertex, normal)));
  emscripten_glEnableVertexAttribArray(2);
  emscripten_glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(offsetof(TVertex, colour)));
  emscripten_glEnableVertexAttribArray(3);
  emscripten_glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(offsetof(TVertex, texCoord)));
}

// The matrix that the matrix calls change, chosen by glMatrixMode. The reference points into a
// vector, so it must not be kept across a glPushMatrix, which may move the entries.
TMatrix& Top() {
  return state.matrixMode == GL_PROJECTION ? state.projection.back() : state.modelView.back();
}

std::vector<TMatrix>& Stack() {
  return state.matrixMode == GL_PROJECTION ? state.projection : state.modelView;
}

// Multiplies on the right, as GL does: the call made last before a vertex acts on that vertex
// first. After a translate and then a rotate, a vertex is rotated and then moved.
void MultiplyTop(const TMatrix& m) { Top() = Multiply(Top(), m); }

// The inverse transpose of the modelview's upper 3 x 3, which carries
// normals into eye coordinates.
std::array<float, 9> NormalMatrix(const TMatrix& m) {
  // The letters a to i read the 3 x 3 part row by row, although m is stored by columns. The
  // translation is left out, since it does not affect directions.
  const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6],
              i = m[10];
  const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  // A flattened matrix, such as one scaled by 0 along an axis, has no inverse. The factor 0 then
  // makes every normal zero, which leaves ambient light alone instead of infinities in the shader.
  // For a scale of (2, 1, 1) the determinant is 2, s is 0.5 and the diagonal becomes 0.5, 1, 1.
  const float s = det != 0 ? 1 / det : 0;
  // Column-major inverse transpose: the cofactors over the determinant.
  return {(e * i - f * h) * s, (c * h - b * i) * s, (b * f - c * e) * s,
          (f * g - d * i) * s, (a * i - c * g) * s, (c * d - a * f) * s,
          (d * h - e * g) * s, (b * g - a * h) * s, (a * e - b * d) * s};
}

// The primitive's vertices as WebGL's triangles, lines or points.
GLenum Decompose(GLenum primitive, const std::vector<TVertex>& in, std::vector<TVertex>& out) {
  // Empties the output first, so in and out must be different vectors. Its memory stays for reuse.
  out.clear();
  const std::size_t n = in.size();
  auto take = [&](std::size_t k) { out.push_back(in[k]); };
  switch (primitive) {
    case GL_POINTS:
      out = in;
      return GL_POINTS;
    case GL_LINES:
      // Vertices left over are dropped: five give two lines. The bound is written k + 1 < n
      // because n - 1 would wrap round to a huge number for n = 0; the loops below do likewise.
      for (std::size_t k = 0; k + 1 < n; k += 2) take(k), take(k + 1);
      return GL_LINES;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
      // Each inner vertex is taken twice, as the end of one line and the start of the next: four
      // vertices give 0-1, 1-2 and 2-3.
      for (std::size_t k = 0; k + 1 < n; ++k) take(k), take(k + 1);
      // Closes the loop, 3-0 for four vertices. With two vertices the closing line would repeat
      // the only one there is.
      if (primitive == GL_LINE_LOOP && n > 2) take(n - 1), take(0);
      return GL_LINES;
    case GL_TRIANGLES:
      for (std::size_t k = 0; k + 2 < n; k += 3) take(k), take(k + 1), take(k + 2);
      return GL_TRIANGLES;
    case GL_TRIANGLE_STRIP:
      for (std::size_t k = 0; k + 2 < n; ++k) {
        // Every other triangle of a strip runs the opposite way round, so the odd ones swap their
        // first two vertices to keep one winding. Four vertices give (0, 1, 2) and (2, 1, 3).
        if (k % 2 == 0)
          take(k), take(k + 1), take(k + 2);
        else
          take(k + 1), take(k), take(k + 2);
      }
      return GL_TRIANGLES;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
      // All triangles share vertex 0: five vertices give (0, 1, 2), (0, 2, 3) and (0, 3, 4). This
      // fills a polygon correctly as long as it is convex, which GL asks of GL_POLYGON.
      for (std::size_t k = 1; k + 1 < n; ++k) take(0), take(k), take(k + 1);
      return GL_TRIANGLES;
    case GL_QUADS:
      // Splits each quad along the diagonal from its first to its third corner: 0, 1, 2 and 0, 2,
      // 3. An incomplete last quad is dropped.
      for (std::size_t k = 0; k + 3 < n; k += 4)
        take(k), take(k + 1), take(k + 2), take(k), take(k + 2), take(k + 3);
      return GL_TRIANGLES;
    case GL_QUAD_STRIP:
      // A strip gives its vertices in pairs across the strip, so the way round a quad is k, k + 1,
      // k + 3, k + 2. Six vertices make two quads, the second from 2, 3, 5 and 4.
      for (std::size_t k = 0; k + 3 < n; k += 2)
        take(k), take(k + 1), take(k + 3), take(k), take(k + 3), take(k + 2);
      return GL_TRIANGLES;
    default:
      return 0;
  }
}

// Sends one finished primitive with the matrices, light and texture settings as they stand at
// glEnd. These are uploaded anew for each primitive because the caller may have changed them since
// the last one.
void Draw() {
  if (state.vertices.empty()) return;
  Prepare();
  const GLenum mode = Decompose(state.primitive, state.vertices, state.drawn);
  if (mode == 0 || state.drawn.empty()) return;
  auto& u = state.uniforms;
  // The uniform calls below write to the program in use, so this has to come before them.
  emscripten_glUseProgram(state.program);
  emscripten_glBindVertexArray(state.vertexArray);
  emscripten_glBindBuffer(kArrayBuffer, state.buffer);
  // Replaces the buffer's whole contents for each primitive. The size is in bytes: a single quad
  // becomes 6 vertices, 288 bytes.
  emscripten_glBufferData(kArrayBuffer, GLsizeiptr(state.drawn.size() * sizeof(TVertex)),
                          state.drawn.data(), kStreamDraw);
  const TMatrix& modelView = state.modelView.back();
  emscripten_glUniformMatrix4fv(u.modelView, 1, GL_FALSE, modelView.data());
  emscripten_glUniformMatrix4fv(u.projection, 1, GL_FALSE, state.projection.back().data());
  const bool lit = state.lighting && state.light0;
  emscripten_glUniform1i(u.lighting, lit);
  // Without lighting the shader returns before it reads any of these, so old values left in the
  // uniforms do no harm and the normal matrix need not be worked out.
  if (lit) {
    const TLight& light = state.light;
    emscripten_glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, NormalMatrix(modelView).data());
    emscripten_glUniform4fv(u.lightAmbient, 1, light.ambient.data());
    emscripten_glUniform4fv(u.lightDiffuse, 1, light.diffuse.data());
    emscripten_glUniform4fv(u.lightSpecular, 1, light.specular.data());
    emscripten_glUniform4fv(u.lightPosition, 1, light.position.data());
    emscripten_glUniform3fv(u.spotDirection, 1, light.spotDirection.data());
    emscripten_glUniform1f(u.spotExponent, light.spotExponent);
    // No cone is sent as -2, clearly below the shader's limit of -1, so that rounding in the
    // cosine of 180 degrees cannot switch the cone on. A cutoff of 60 degrees is sent as 0.5.
    emscripten_glUniform1f(u.spotCosCutoff,
                           light.spotCutoff == 180 ? -2.0f
                                                   : std::cos(light.spotCutoff * 3.14159265f / 180));
    emscripten_glUniform3fv(u.attenuation, 1, light.attenuation);
  }
  // WebGL samples a texture without an image as opaque black, which would turn a modulated surface
  // black; hence the look-up as well as the flag.
  const bool textured = state.texture2D && state.texturesWithImages.count(state.boundTexture) > 0;
  emscripten_glUniform1i(u.texturing, textured);
  // A mode other than replace and decal is drawn as modulate.
  emscripten_glUniform1i(u.textureMode, state.textureMode == GL_REPLACE ? 1
                                        : state.textureMode == GL_DECAL ? 2
                                                                        : 0);
  // This is the number of a texture unit, not a texture's name. Unit 0 is the one active from the
  // start, where glBindTexture binds.
  emscripten_glUniform1i(u.texture, 0);
  // Counts the vertices after decomposition, not those the caller gave.
  emscripten_glDrawArrays(mode, 0, GLsizei(state.drawn.size()));
}

// The capabilities that the layer's own shaders take into account are kept
// here; the depth test is WebGL's own.
void SetCapability(GLenum cap, bool on) {
  // The three fixed-function switches do not exist in WebGL 2, which would answer them with an
  // invalid enum error. A capability outside this chain is ignored.
  if (cap == GL_LIGHTING)
    state.lighting = on;
  else if (cap == GL_LIGHT0)
    state.light0 = on;
  else if (cap == GL_TEXTURE_2D)
    state.texture2D = on;
  else if (cap == GL_DEPTH_TEST && on)
    emscripten_glEnable(cap);
  else if (cap == GL_DEPTH_TEST)
    emscripten_glDisable(cap);
}

}  // namespace

// --- Immediate mode ----------------------------------------------------------

extern "C" {

void glBegin(GLenum mode) {
  state.primitive = mode;
  state.inside = true;
  // Also drops what a glBegin without its glEnd had collected.
  state.vertices.clear();
}

void glEnd() {
  if (!state.inside) return;
  state.inside = false;
  Draw();
  state.vertices.clear();
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  if (!state.inside) return;
  // Copies the current attributes by value, so a later glNormal3f or glColor3f changes the
  // vertices that follow and not this one.
  TVertex vertex = state.current;
  vertex.position[0] = x, vertex.position[1] = y, vertex.position[2] = z;
  state.vertices.push_back(vertex);
}

// Kept at the length given. Neither this layer nor the shader brings normals to unit length, so
// the caller's length goes into the brightness.
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
  state.current.normal[0] = x, state.current.normal[1] = y, state.current.normal[2] = z;
}

void glColor3f(GLfloat r, GLfloat g, GLfloat b) {
  state.current.colour[0] = r, state.current.colour[1] = g, state.current.colour[2] = b;
  // GL's three-component colours are opaque; the fourth component is set here because nothing else
  // in this layer sets it.
  state.current.colour[3] = 1;
}

void glTexCoord2f(GLfloat s, GLfloat t) {
  state.current.texCoord[0] = s, state.current.texCoord[1] = t;
}

// --- Matrices ----------------------------------------------------------------

void glMatrixMode(GLenum mode) {
  // Top and Stack know two stacks, so another mode leaves the selection as it was.
  if (mode == GL_MODELVIEW || mode == GL_PROJECTION) state.matrixMode = mode;
}

void glLoadIdentity() { Top() = kIdentity; }

// Pushes a copy, so the current matrix stays the same until the next change. A vector accepts a
// reference to its own element here, even when it has to grow.
void glPushMatrix() { Stack().push_back(Stack().back()); }

void glPopMatrix() {
  if (Stack().size() > 1) Stack().pop_back();  // GL's stack underflow changes nothing
}

void glMultMatrixf(const GLfloat* m) {
  TMatrix r;
  for (int k = 0; k < 16; ++k) r[k] = m[k];
  MultiplyTop(r);
}

void glMultMatrixd(const GLdouble* m) {
  TMatrix r;
  // Narrowed before the product, which is therefore worked out in float like those of the other
  // calls.
  for (int k = 0; k < 16; ++k) r[k] = float(m[k]);
  MultiplyTop(r);
}

void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
             GLdouble zFar) {
  const double w = right - left, h = top - bottom, d = zFar - zNear;
  if (w == 0 || h == 0 || d == 0) return;  // GL's invalid value changes nothing
  // Stored by columns, so the offsets stand in the last four entries. For left 0, right 640,
  // bottom 480, top 0 the x scale is 2 / 640 with offset -1, taking 0 to -1 and 640 to 1. The
  // height is -480, so y = 0 goes to 1, the top, and y = 480 to -1.
  MultiplyTop({float(2 / w), 0, 0, 0, 0, float(2 / h), 0, 0, 0, 0, float(-2 / d), 0,
               float(-(right + left) / w), float(-(top + bottom) / h), float(-(zFar + zNear) / d),
               1});
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  // The offsets are the fourth column, which takes effect on points through their w of 1.
  MultiplyTop({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1});
}

void glTranslated(GLdouble x, GLdouble y, GLdouble z) {
  glTranslatef(float(x), float(y), float(z));
}

void glScalef(GLfloat x, GLfloat y, GLfloat z) {
  MultiplyTop({x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1});
}

// GL's rotation by angle degrees about the axis (x, y, z).
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  const float length = std::sqrt(x * x + y * y + z * z);
  // An axis of length zero names no direction; returning here also avoids the division by zero
  // below.
  if (length == 0) return;
  x /= length, y /= length, z /= length;
  const float radians = angle * 3.14159265358979f / 180;
  const float c = std::cos(radians), s = std::sin(radians), t = 1 - c;
  // Written column by column. A turn of 90 degrees about z has c = 0, s = 1 and t = 1, so the
  // first column is (0, 1, 0): the x axis goes to the y axis.
  MultiplyTop({x * x * t + c, y * x * t + z * s, x * z * t - y * s, 0,
               x * y * t - z * s, y * y * t + c, y * z * t + x * s, 0,
               x * z * t + y * s, y * z * t - x * s, z * z * t + c, 0,
               0, 0, 0, 1});
}

// --- State -------------------------------------------------------------------

void glEnable(GLenum cap) { SetCapability(cap, true); }
void glDisable(GLenum cap) { SetCapability(cap, false); }

// Smooth shading is the only model drawn.
void glShadeModel(GLenum) {}

// WebGL draws lines one pixel wide, whatever it is asked for.
void glLineWidth(GLfloat width) { emscripten_glLineWidth(width); }

// How much of params is read depends on pname: four values for the colours and the position, three
// for the spot direction, one for the rest. Other lights and unknown names are ignored.
void glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
  if (light != GL_LIGHT0) return;
  TLight& l = state.light;
  // The modelview's top whatever glMatrixMode has selected. Position and spot direction pass
  // through it at the time of the call, so a light fixed in the scene must be set again after the
  // view changes.
  const TMatrix& modelView = state.modelView.back();
  switch (pname) {
    case GL_AMBIENT:
      l.ambient = {params[0], params[1], params[2], params[3]};
      break;
    case GL_DIFFUSE:
      l.diffuse = {params[0], params[1], params[2], params[3]};
      break;
    case GL_SPECULAR:
      l.specular = {params[0], params[1], params[2], params[3]};
      break;
    case GL_POSITION:
      l.position = Transform(modelView, params);  // fixed in eye coordinates now
      break;
    case GL_SPOT_DIRECTION: {
      // The 0 keeps the translation out, as this is a direction. Its length does not matter,
      // because the shader normalises it.
      const float direction[4] = {params[0], params[1], params[2], 0};
      const auto eye = Transform(modelView, direction);
      l.spotDirection = {eye[0], eye[1], eye[2]};
      break;
    }
    case GL_SPOT_EXPONENT:
      l.spotExponent = params[0];
      break;
    case GL_SPOT_CUTOFF:
      l.spotCutoff = params[0];
      break;
    case GL_CONSTANT_ATTENUATION:
      l.attenuation[0] = params[0];
      break;
    case GL_LINEAR_ATTENUATION:
      l.attenuation[1] = params[0];
      break;
    case GL_QUADRATIC_ATTENUATION:
      l.attenuation[2] = params[0];
      break;
    default:
      break;
  }
}

void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  emscripten_glClearColor(r, g, b, a);
}

void glClear(GLbitfield mask) { emscripten_glClear(mask); }

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  emscripten_glViewport(x, y, width, height);
}

void glFlush() { emscripten_glFlush(); }

// WebGL answers this, so it can report the viewport, for example, but knows nothing of what is
// held in this layer's state, such as the matrix mode.
void glGetIntegerv(GLenum pname, GLint* params) { emscripten_glGetIntegerv(pname, params); }

// --- Textures ----------------------------------------------------------------

void glGenTextures(GLsizei n, GLuint* textures) { emscripten_glGenTextures(n, textures); }

void glBindTexture(GLenum target, GLuint texture) {
  // Remembered because glTexImage2D and Draw need the name to tell whether the bound texture has
  // an image.
  if (target == GL_TEXTURE_2D) state.boundTexture = texture;
  emscripten_glBindTexture(target, texture);
}

void glTexParameterf(GLenum target, GLenum pname, GLfloat param) {
  switch (pname) {
    case GL_TEXTURE_WRAP_S:
    case GL_TEXTURE_WRAP_T:
    case GL_TEXTURE_MIN_FILTER:
    case GL_TEXTURE_MAG_FILTER: {
      // GL's enum values are small enough for a float to hold exactly, so the comparison with
      // GL_CLAMP after the conversion is reliable.
      GLint value = GLint(param);
      if (value == GL_CLAMP) value = kClampToEdge;
      emscripten_glTexParameteri(target, pname, value);
      break;
    }
    default:
      emscripten_glTexParameterf(target, pname, param);
      break;
  }
}

void glTexEnvf(GLenum target, GLenum pname, GLfloat param) {
  if (target == GL_TEXTURE_ENV && pname == GL_TEXTURE_ENV_MODE) state.textureMode = GLenum(param);
}

void glPixelStorei(GLenum pname, GLint param) { emscripten_glPixelStorei(pname, param); }

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
  // GL 1.1's component counts and unsized formats, as the sized ones WebGL
  // takes.
  if (internalFormat == 3 || internalFormat == GL_RGB) internalFormat = kRgb8;
  // Other internal formats pass through unchanged, so they must be ones WebGL 2 accepts together
  // with the given format and type.
  if (internalFormat == 4 || internalFormat == GL_RGBA) internalFormat = kRgba8;
  emscripten_glTexImage2D(target, level, internalFormat, width, height, border, format, type,
                          pixels);
  // Level 0 alone decides whether the texture counts as having an image; smaller mipmap levels do
  // not change it. A null pixels pointer with a real size still counts, since it allocates the
  // image. A size of zero takes the name out again.
  if (target == GL_TEXTURE_2D && level == 0) {
    if (width > 0 && height > 0)
      state.texturesWithImages.insert(state.boundTexture);
    else
      state.texturesWithImages.erase(state.boundTexture);
  }
}

}  // extern "C"
