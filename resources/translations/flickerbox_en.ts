<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="ru_RU">
<context>
    <name>Flickerbox</name>
    <message>
        <source>Окно контроля и отладки</source>
        <translation>Control and debugging window</translation>
    </message>
    <message>
        <source>видео буфер</source>
        <translation>Video buffer</translation>
    </message>
    <message>
        <source>высота</source>
        <translation>height</translation>
    </message>
    <message>
        <source>ширина</source>
        <translation>width</translation>
    </message>
    <message>
        <source>шаг</source>
        <translation>step</translation>
    </message>
    <message>
        <source>Интенсивность рандомаизинга</source>
        <translation>Randomising intensity</translation>
    </message>
    <message>
        <source>исходная ширина</source>
        <translation>source width</translation>
    </message>
    <message>
        <source>исходная высота</source>
        <translation>source height</translation>
    </message>
    <message>
        <source>Управление воспроизведением звука</source>
        <translation>Sound playback</translation>
    </message>
    <message>
        <source>Счётчик возмущений звука</source>
        <translation>Sound bursts counted</translation>
    </message>
    <message>
        <source>степень деления картинки</source>
        <translation>picture division</translation>
    </message>
    <message>
        <source>частота кадров от тайчера в мс</source>
        <translation>timer frame period in ms</translation>
    </message>
    <message>
        <source>Источник фонового изображения</source>
        <translation>Background picture source</translation>
    </message>
    <message>
        <source>размытие</source>
        <translation>blur</translation>
    </message>
    <message>
        <source>задержка показа тегов в мс</source>
        <translation>tag display delay in ms</translation>
    </message>
    <message>
        <source>Управление 2мя движущимися картинками</source>
        <translation>Two moving pictures</translation>
    </message>
    <message>
        <source>загрузка mp3</source>
        <translation>Load MP3</translation>
    </message>
    <message>
        <source>загрузка AVI</source>
        <translation>Load AVI</translation>
    </message>
    <message>
        <source>загрузка JPG</source>
        <translation>Load JPG</translation>
    </message>
    <message>
        <source>останов проигрывания аудио</source>
        <translation>Stop the music</translation>
    </message>
    <message>
        <source>рестарт проигрывания внутреннего аудио</source>
        <translation>Play the stored track again from the start</translation>
    </message>
    <message>
        <source>загрузка и старт проигрывания аудио</source>
        <translation>Load a track and play it</translation>
    </message>
    <message>
        <source>загрузка картинки JPG в окно источника</source>
        <translation>Load a JPG picture into the source window</translation>
    </message>
    <message>
        <source>свечение</source>
        <translation>glow</translation>
    </message>
    <message>
        <source>рандом фильров</source>
        <translation>random filters</translation>
    </message>
    <message>
        <source>Рандомайзинг размещения</source>
        <translation>Random placement</translation>
    </message>
    <message>
        <source>фильры вкл/выкл</source>
        <translation>filters on/off</translation>
    </message>
    <message>
        <source>Рандомайзинг выборки</source>
        <translation>Random sampling</translation>
    </message>
    <message>
        <source>источник генерации событий кадров [ ]таймер / [v]звук</source>
        <translation>frames come from [ ] the timer / [v] sound</translation>
    </message>
    <message>
        <source>источник генерации событий кадров</source>
        <translation>where the frames come from</translation>
    </message>
    <message>
        <source>негатив</source>
        <translation>negative</translation>
    </message>
    <message>
        <source>вкл/выкл 2х картинок</source>
        <translation>two pictures on/off</translation>
    </message>
    <message>
        <source>поворот</source>
        <translation>rotate</translation>
    </message>
    <message>
        <source>Камера</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>видео</source>
        <translation>video</translation>
    </message>
    <message>
        <source>картинка</source>
        <translation>picture</translation>
    </message>
    <message>
        <source>Сделано в Qorvel.</source>
        <translation>Made by Qorvel.</translation>
    </message>
    <message>
        <source>Error BASS initialization</source>
        <translation>The sound output could not be started</translation>
    </message>
    <message>
        <source>Incorrect version of BASS library </source>
        <translation>Incorrect version of the sound library</translation>
    </message>
    <message>
        <source>InitRecord failed!</source>
        <translation>The microphone could not be opened</translation>
    </message>
    <message>
        <source>Open Dialog</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>сохранение пресета</source>
        <translation>Save preset</translation>
    </message>
    <message>
        <source>загрузка пресета</source>
        <translation>Load preset</translation>
    </message>
    <message>
        <source>Пресет не сохранён.</source>
        <translation>The preset was not saved.</translation>
    </message>
    <message>
        <source>Пресет не загружен.</source>
        <translation>The preset was not loaded.</translation>
    </message>
    <message>
        <source>Этот клип нельзя показать.</source>
        <translation>This clip cannot be shown.</translation>
    </message>
    <message>
        <source>Эту картинку нельзя показать.</source>
        <translation>This picture cannot be shown.</translation>
    </message>
    <message>
        <source>Этот трек нельзя проиграть.</source>
        <translation>This track cannot be played.</translation>
    </message>
    <message>
        <source>пресеты Flickerbox|*.ini|все файлы|*</source>
        <translation>Flickerbox presets|*.ini|All files|*</translation>
    </message>
</context>
</TS>
