program Floats;
var
  d, e: Double;
  i: Integer;
begin
  d := 1 / 3;
  Writeln(FloatToStr(d));
  d := 2 / 3;
  Writeln(FloatToStr(d));
  Writeln(FloatToStr(0.1 + 0.2) + ' ' + FloatToStr(1.5) + ' ' + FloatToStr(-0.25) + ' ' + FloatToStr(100));
  Writeln(FloatToStr(1e20) + ' ' + FloatToStr(1.5e-7) + ' ' + FloatToStr(0.0001) + ' ' + FloatToStr(0.00001) + ' ' + FloatToStr(0.000001));
  Writeln(FloatToStr(123456789012345678.0) + ' ' + FloatToStr(1e15) + ' ' + FloatToStr(1e14) + ' ' + FloatToStr(999999999999999.0));
  Writeln(FloatToStr(-1.23e-5) + ' ' + FloatToStr(12345.6789) + ' ' + FloatToStr(1/7));
  d := 10;
  e := 4;
  Writeln(FloatToStr(d / e) + ' ' + FloatToStr(d * e) + ' ' + FloatToStr(d - e * 3.5));
  Writeln(FloatToStr(Sqrt(2)) + ' ' + FloatToStr(Sqrt(16)));
  Writeln(FloatToStr(Sin(0)) + ' ' + FloatToStr(Cos(0)) + ' ' + FloatToStr(Round(Sin(Pi / 6) * 1000) / 1000));
  Writeln(FloatToStr(Frac(3.75)) + ' ' + FloatToStr(Int(3.75)) + ' ' + FloatToStr(Frac(-3.75)) + ' ' + FloatToStr(Int(-3.75)));
  Writeln(FloatToStr(Abs(-2.5)) + ' ' + FloatToStr(Sqr(1.5)) + ' ' + FloatToStr(Exp(0)) + ' ' + FloatToStr(Ln(1)));
  Writeln(FloatToStr(ArcTan(1) * 4));
  d := 0;
  for i := 1 to 10 do
    d := d + 0.1;
  Writeln(FloatToStr(d));
  if d <> 1 then Writeln('not exactly one');
  if Abs(d - 1) < 1e-9 then Writeln('close to one');
  i := 7;
  d := i / 2;
  Writeln(FloatToStr(d) + ' ' + FloatToStr(i * 0.5) + ' ' + FloatToStr(i + 0.25));
  Writeln(FloatToStr(StrToFloat('3.25')) + ' ' + FloatToStr(StrToFloat(' -1e3 ')) + ' ' + FloatToStr(StrToFloat('2.5E-3')));
  if 1.5 > 1 then Writeln('mixed compare');
  d := 2.675;
  Writeln(FloatToStr(d) + ' ' + FloatToStr(1e300 * 10));
  Writeln(FloatToStr(5e-324 * 0) + ' ' + FloatToStr(-0.0));
end.
