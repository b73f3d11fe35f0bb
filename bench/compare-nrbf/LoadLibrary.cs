// Reads a sketch library stream with .NET's BinaryFormatter, as a float[][][],
// N times from memory, after one untimed read, and prints the mean time of
// one read in milliseconds: "ms_per_load <value> sketches <count>".
using System;
using System.Diagnostics;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;

static class LoadLibrary {
  static int Main(string[] args) {
    if (args.Length != 2) {
      Console.Error.WriteLine("usage: LoadLibrary.exe FILE TIMES");
      return 2;
    }
    byte[] bytes = File.ReadAllBytes(args[0]);
    int times = int.Parse(args[1]);
    var formatter = new BinaryFormatter();
    float[][][] library = (float[][][])formatter.Deserialize(new MemoryStream(bytes));
    var watch = Stopwatch.StartNew();
    for (int i = 0; i < times; ++i)
      library = (float[][][])formatter.Deserialize(new MemoryStream(bytes));
    watch.Stop();
    Console.WriteLine("ms_per_load {0:R} sketches {1}", watch.Elapsed.TotalMilliseconds / times, library.Length);
    return 0;
  }
}
